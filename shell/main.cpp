// main.cpp -- the entry point: everything happens in the shell.
#include "shell/shell.h"

int main() {
  return RunGame();
}
