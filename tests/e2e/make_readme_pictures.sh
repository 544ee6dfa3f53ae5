# make_readme_pictures.sh -- makes the README's pictures from the real game: the prompt and a
# match played from a fixed script of keys (harness/pictures.sh), under Xvfb with openbox, as
# docs/images/prompt.png and docs/images/match.png.
#
# Run by tools/screenshot as `bash make_readme_pictures.sh <blastboard> <repo-root> [<folder>]`;
# the pictures go into <folder> when given. test_readme_pictures.sh checks that the committed
# ones still show what the game draws.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
(($# <= 3)) || fail "usage: bash $0 <blastboard> <repo-root> [<folder>]"
[[ "$GAME_BUILD" == linux ]] || fail "the pictures are made from the Linux build, not $GAME"
(($# == 3)) && PICTURE_FOLDER="$(realpath -m "$3")"

start_desktop
take_pictures write_picture
