#!/usr/bin/env bash
# Makes the relink kit of a Windows korvane-convert.exe: everything its link
# took but libsndfile, so that a user can link the program again with a
# libsndfile of their own (what the LGPL asks of a program linked with it
# statically). Writes into OUT_DIR:
#   korvane-convert.a   our object code and the other libraries it links
#                       (libxlsxwriter, libdeflate, zlib), in one archive
#   main.obj            the program's entry (wmain)
#   RELINK.txt          the command, and where libsndfile's source is
# Run by the install step of a Windows build (cmake/packaging.cmake), after
# the program is linked.
#   scripts/relink-kit.sh BUILD_DIR OUT_DIR LIBS_KEY_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
build=$(realpath "$1")
out=$2
key_dir=$3
mkdir -p "$out"

# The program's link command, as the build ran it.
command=$(cd "$build" && ninja -t commands cli/korvane-convert.exe | tail -n 1)
compiler=$(echo "$command" | sed -E 's/^: && ([^ ]+) .*/\1/')
host=$(basename "$compiler" | sed -E 's/-g\+\+.*//')
objects=() archives=() system=()
for word in $command; do
  case $word in
    *main.cpp.obj) objects+=("$build/$word" main.obj) ;;
    */libsndfile.a) ;;
    *.a) [[ $word == *.dll.a ]] || archives+=("$([[ $word == /* ]] && echo "$word" || echo "$build/$word")") ;;
    -l*) system+=("$word") ;;
  esac
done
for ((i = 0; i < ${#objects[@]}; i += 2)); do cp "${objects[i]}" "$out/${objects[i + 1]}"; done

# One archive of them all (ar's MRI script), its symbols stripped of debug
# sections only: the linker looks through one archive until nothing more
# resolves, so their order no longer matters.
rm -f "$out/korvane-convert.a"
{
  echo "create $out/korvane-convert.a"
  for archive in "${archives[@]}"; do echo "addlib $archive"; done
  echo "save"
  echo "end"
} | "$host-ar" -M
"$host-strip" --strip-debug "$out/korvane-convert.a"

# The i686 build's arithmetic, and the wide entry point (wmain).
flags=$(echo "$command" | grep -oE -- '-msse2 -mfpmath=sse|-municode' | tr '\n' ' ' | sed 's/ $//' || true)
libsndfile=$(sed -n 's/^libsndfile \([^ ]*\) \(.*\)/\1 \2/p' "$key_dir/sources.txt")
cat >"$out/RELINK.txt" <<EOF
Relinking korvane-convert.exe with another libsndfile
=====================================================

korvane-convert.exe contains libsndfile, linked statically. libsndfile is
under the GNU Lesser General Public License 2.1 (licenses/libsndfile/COPYING):
you may change it and link the program again with your version. This folder
holds everything else the program is made of.

libsndfile's source: the Debian source package libsndfile, version
${libsndfile%% *}
(${libsndfile#* }),
built with external codecs off (cmake -DENABLE_EXTERNAL_LIBS=OFF
-DENABLE_MPEG=OFF -DBUILD_SHARED_LIBS=OFF) by the mingw-w64 compiler
$host-gcc-posix. On Debian: apt-get source libsndfile=${libsndfile%% *}

Build your libsndfile.a the same way, then, with Debian's mingw-w64
compilers (g++-mingw-w64-*-posix):

  $(basename "$compiler") ${flags:+$flags }-static -o korvane-convert.exe \\
    main.obj korvane-convert.a libsndfile.a \\
    ${system[*]}

korvane-convert.a holds Korvane's own code (MIT, see LICENSE), and the
libraries libxlsxwriter, libdeflate and zlib (licenses/).
EOF
