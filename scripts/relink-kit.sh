#!/usr/bin/env bash
# Makes the relink kit of the Windows korvane-convert.exe and
# KorvaneConvert.exe: everything their links took but libsndfile, so that a
# user can link each program again with a libsndfile of their own (what the
# LGPL asks of a program linked with it statically). Writes into OUT_DIR:
#   korvane-convert.a   our object code and the other libraries it links
#                       (libxlsxwriter, libdeflate, zlib), in one archive
#   main.obj            its entry (wmain)
#   KorvaneConvert.a    the same for the converter window
#   converter_app.obj, win_main_wide.obj, KorvaneConvert.res
#                       its application object, entry and resources
#   RELINK.txt          the commands, and where libsndfile's source is
# Run by the install step of a Windows build (cmake/packaging.cmake), after
# the program is linked.
#   scripts/relink-kit.sh BUILD_DIR OUT_DIR LIBS_KEY_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
build=$(realpath "$1")
out=$2
key_dir=$3
mkdir -p "$out"

# Each program's link command, as the build ran it: its objects (the
# entry, the application object, the resources) copied as they are, every
# archive but libsndfile's into one archive of the program's name.
# Sets: compiler, host, and for the text below commands (one line each).
commands=()
kit() {  # TARGET NAME
  local command word objects=() archives=() system=() flags
  command=$(cd "$build" && ninja -t commands "$1" | tail -n 1)
  compiler=$(echo "$command" | sed -E 's/^: && ([^ ]+) .*/\1/')
  host=$(basename "$compiler" | sed -E 's/-g\+\+.*//')
  for word in $command; do
    case $word in
      *.cpp.obj) objects+=("$(basename "$word" .cpp.obj).obj"); cp "$build/$word" "$out/${objects[-1]}" ;;
      *.rc.res) objects+=("$(basename "$word" .rc.res).res"); cp "$build/$word" "$out/${objects[-1]}" ;;
      */libsndfile.a) ;;
      *.a) [[ $word == *.dll.a ]] || archives+=("$([[ $word == /* ]] && echo "$word" || echo "$build/$word")") ;;
      -l*) system+=("$word") ;;
    esac
  done

  # One archive of them all (ar's MRI script), its symbols stripped of
  # debug sections only: the linker looks through one archive until nothing
  # more resolves, so their order no longer matters.
  rm -f "$out/$2.a"
  {
    echo "create $out/$2.a"
    for archive in "${archives[@]}"; do echo "addlib $archive"; done
    echo "save"
    echo "end"
  } | "$host-ar" -M
  "$host-strip" --strip-debug "$out/$2.a"

  # The i686 build's arithmetic, the window program's subsystem, and the
  # wide entry point (wmain, wWinMain).
  flags=$(echo "$command" | grep -oE -- '-msse2 -mfpmath=sse|-mwindows|-municode' | tr '\n' ' ' |
    sed 's/ $//' || true)
  commands+=("  $(basename "$compiler") ${flags:+$flags }-static -o $2.exe \\
    ${objects[*]} $2.a libsndfile.a \\
    ${system[*]}")
}
kit cli/korvane-convert.exe korvane-convert
kit converter_window/KorvaneConvert.exe KorvaneConvert

libsndfile=$(sed -n 's/^libsndfile \([^ ]*\) \(.*\)/\1 \2/p' "$key_dir/sources.txt")
cat >"$out/RELINK.txt" <<EOF
Relinking korvane-convert.exe and KorvaneConvert.exe with another libsndfile
===========================================================================

korvane-convert.exe and KorvaneConvert.exe contain libsndfile, linked
statically. libsndfile is under the GNU Lesser General Public License 2.1
(licenses/libsndfile/COPYING): you may change it and link the programs again
with your version. This folder holds everything else they are made of.

libsndfile's source: the Debian source package libsndfile, version
${libsndfile%% *}
(${libsndfile#* }),
built with external codecs off (cmake -DENABLE_EXTERNAL_LIBS=OFF
-DENABLE_MPEG=OFF -DBUILD_SHARED_LIBS=OFF) by the mingw-w64 compiler
$host-gcc-posix. On Debian: apt-get source libsndfile=${libsndfile%% *}

Build your libsndfile.a the same way, then, with Debian's mingw-w64
compilers (g++-mingw-w64-*-posix):

${commands[0]}

${commands[1]}

korvane-convert.a and KorvaneConvert.a hold Korvane's own code (MIT, see
LICENSE), and the libraries libxlsxwriter, libdeflate and zlib (licenses/).
EOF
