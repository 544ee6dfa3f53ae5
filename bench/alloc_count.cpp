// alloc_count.cpp -- replaces malloc and its kin with counting wrappers over glibc's own.
//
// glibc lets a program define malloc, calloc, realloc, free and the aligned forms itself;
// every library in the process, libc included, then calls these. Each forwards to glibc's
// allocator (__libc_*), so memory from either side may be freed by the other. libstdc++'s
// operator new calls malloc, so it is counted too. Only built into the benchmark.
#include "bench/alloc_count.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t Size);
void* __libc_calloc(size_t Count, size_t Size);
void* __libc_realloc(void* Block, size_t Size);
void* __libc_memalign(size_t Alignment, size_t Size);
void* __libc_valloc(size_t Size);
void* __libc_pvalloc(size_t Size);
void __libc_free(void* Block);
}

namespace {

constexpr int MaxRanges = 256;
constexpr int MaxStackDepth = 48;
constexpr size_t MapsBufferSize = 1 << 20;

struct CodeRange {
  uintptr_t Start;
  uintptr_t End;
  int Source;
};

uint64_t Counts[PhaseCount][SourceCount];
volatile int CurrentPhase = PhaseOutside;
CodeRange Ranges[MaxRanges];
int RangeCount = 0;
bool Tracking = false;
thread_local bool InHook = false;
char MapsBuffer[MapsBufferSize];

bool StartsWith(const char* Text, const char* Prefix) {
  return std::strncmp(Text, Prefix, std::strlen(Prefix)) == 0;
}

int SourceOfLibrary(const char* Path) {
  const char* Slash = std::strrchr(Path, '/');
  const char* Name = Slash ? Slash + 1 : Path;
  if (StartsWith(Name, "libX") || StartsWith(Name, "libxcb") || StartsWith(Name, "libxshmfence"))
    return SourceX11;
  if (StartsWith(Name, "libGL") || StartsWith(Name, "libEGL") || StartsWith(Name, "libgbm") ||
      StartsWith(Name, "libglapi") || StartsWith(Name, "libLLVM") ||
      StartsWith(Name, "libgallium") || StartsWith(Name, "libdrm") ||
      std::strstr(Path, "/dri/") != nullptr)
    return SourceGl;
  return SourceOther;
}

int SourceOfAddress(uintptr_t Address) {
  for (int I = 0; I < RangeCount; ++I)
    if (Address >= Ranges[I].Start && Address < Ranges[I].End) return Ranges[I].Source;
  return SourceOther;
}

int SourceOfCaller() {
  if (!Tracking || InHook) return SourceOther;
  InHook = true;
  void* Stack[MaxStackDepth];
  const int Depth = backtrace(Stack, MaxStackDepth);
  int Source = SourceOther;
  for (int I = 0; I < Depth && Source == SourceOther; ++I)
    Source = SourceOfAddress(reinterpret_cast<uintptr_t>(Stack[I]));
  InHook = false;
  return Source;
}

void Count() {
  const int Phase = CurrentPhase;
  if (Phase == PhaseOutside) {
    __atomic_fetch_add(&Counts[PhaseOutside][SourceOther], 1, __ATOMIC_RELAXED);
    return;
  }
  __atomic_fetch_add(&Counts[Phase][SourceOfCaller()], 1, __ATOMIC_RELAXED);
}

// One line of /proc/self/maps: "start-end perms offset dev inode path".
void AddRangeOfMapsLine(char* Line) {
  char* Cursor = Line;
  const uintptr_t Start = std::strtoull(Cursor, &Cursor, 16);
  if (*Cursor != '-') return;
  const uintptr_t End = std::strtoull(Cursor + 1, &Cursor, 16);
  while (*Cursor == ' ') ++Cursor;
  if (std::strlen(Cursor) < 4 || Cursor[2] != 'x') return;
  const char* Path = std::strchr(Cursor, '/');
  if (!Path || RangeCount == MaxRanges) return;
  const int Source = SourceOfLibrary(Path);
  if (Source != SourceOther) Ranges[RangeCount++] = CodeRange{Start, End, Source};
}

}  // namespace

const char* PhaseName(int Phase) {
  static const char* const Names[PhaseCount] = {"outside",   "events",     "clear", "rules",
                                                "DrawBoard", "DrawScores", "flush", "present"};
  return Phase >= 0 && Phase < PhaseCount ? Names[Phase] : "?";
}

const char* SourceName(int Source) {
  static const char* const Names[SourceCount] = {"other", "x11", "gl"};
  return Source >= 0 && Source < SourceCount ? Names[Source] : "?";
}

void SetAllocPhase(int Phase) {
  CurrentPhase = Phase;
}

void StartAllocSourceTracking() {
  // The first backtrace loads the unwinder (and allocates); do it now, outside the frames.
  void* Stack[4];
  backtrace(Stack, 4);

  RangeCount = 0;
  const int Fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return;
  size_t Length = 0;
  for (;;) {
    const ssize_t Got = read(Fd, MapsBuffer + Length, MapsBufferSize - 1 - Length);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) break;
    Length += size_t(Got);
  }
  close(Fd);
  MapsBuffer[Length] = 0;
  for (char* Line = MapsBuffer; *Line;) {
    char* Next = std::strchr(Line, '\n');
    if (Next) *Next = 0;
    AddRangeOfMapsLine(Line);
    if (!Next) break;
    Line = Next + 1;
  }
  Tracking = true;
}

void ResetAllocCounts() {
  for (auto& Row : Counts)
    for (uint64_t& Cell : Row) __atomic_store_n(&Cell, 0, __ATOMIC_RELAXED);
}

uint64_t AllocCount(int Phase, int Source) {
  return __atomic_load_n(&Counts[Phase][Source], __ATOMIC_RELAXED);
}

extern "C" {

void* malloc(size_t Size) noexcept {
  Count();
  return __libc_malloc(Size);
}

void* calloc(size_t Items, size_t Size) noexcept {
  Count();
  return __libc_calloc(Items, Size);
}

void* realloc(void* Block, size_t Size) noexcept {
  Count();
  return __libc_realloc(Block, Size);
}

void* reallocarray(void* Block, size_t Items, size_t Size) noexcept {
  size_t Bytes;
  if (__builtin_mul_overflow(Items, Size, &Bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(Block, Bytes);
}

void free(void* Block) noexcept {
  __libc_free(Block);
}

void* memalign(size_t Alignment, size_t Size) noexcept {
  Count();
  return __libc_memalign(Alignment, Size);
}

void* aligned_alloc(size_t Alignment, size_t Size) noexcept {
  Count();
  return __libc_memalign(Alignment, Size);
}

int posix_memalign(void** Result, size_t Alignment, size_t Size) noexcept {
  if (Alignment < sizeof(void*) || (Alignment & (Alignment - 1)) != 0) return EINVAL;
  Count();
  void* Block = __libc_memalign(Alignment, Size);
  if (!Block) return ENOMEM;
  *Result = Block;
  return 0;
}

void* valloc(size_t Size) noexcept {
  Count();
  return __libc_valloc(Size);
}

void* pvalloc(size_t Size) noexcept {
  Count();
  return __libc_pvalloc(Size);
}

}  // extern "C"
