#!/usr/bin/env bash
# Builds the libraries the exports need for the two Windows builds from
# Debian's own source packages (libdeflate, libsndfile, libxlsxwriter, the
# versions the machine's Debian release ships), cross-compiled with the
# mingw-w64 compilers as static libraries, into
#   ${KORVANE_WINDOWS_LIBS_ROOT:-/var/cache/korvane-windows-libs}/KEY/{x86_64,i686}/{include,lib}
#   .../KEY/licenses/     the licences and Debian copyright files, and our patch
#   .../KEY/sources.txt   which source package versions went in
# KEY names the three source versions, the mingw-w64 compiler's version and a
# digest of this script and its patches, so a cache is rebuilt only when one
# of those changes; .../current points at the newest complete KEY, which is
# where CMake's Windows builds look (export/CMakeLists.txt). A cached KEY is
# used as it is. Nothing is downloaded but through apt-get from the
# machine's Debian mirrors; zlib is Debian's libz-mingw-w64-dev and
# nlohmann-json's headers (nlohmann-json3-dev) serve as they are.
# Run by scripts/setup.sh (root: it adds a deb-src entry and writes the cache).
# Usage: scripts/build-windows-libs.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
scripts_dir=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$scripts_dir")
root=${KORVANE_WINDOWS_LIBS_ROOT:-/var/cache/korvane-windows-libs}
jobs=${KORVANE_JOBS:-$(nproc)}
packages=(libdeflate libsndfile libxlsxwriter)
arches=(x86_64 i686)

export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

# apt-get source needs a deb-src entry for the release the machine runs, its
# updates and its security fixes (libsndfile's are there).
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if ! grep -rqsE '^[^#]*(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  cat >/etc/apt/sources.list.d/korvane-deb-src.sources <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $release $release-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $release-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_get update -qq
fi

# The version of each source package apt-get would fetch, from its .dsc.
declare -A version
for p in "${packages[@]}"; do
  dsc=$(apt-get source --print-uris -qq "$p" | sed -n "s/^'[^']*' \\(${p}_[^ ]*\\.dsc\\) .*/\\1/p")
  [[ -n $dsc ]] || { echo "build-windows-libs: no source package $p (deb-src entry?)" >&2; exit 1; }
  version[$p]=${dsc#"${p}_"}
  version[$p]=${version[$p]%.dsc}
done
compiler=$(x86_64-w64-mingw32-gcc-posix -dumpversion)
recipe=$(cat "$0" "$scripts_dir"/patches/* | sha256sum | cut -c1-12)
key="libdeflate_${version[libdeflate]}+libsndfile_${version[libsndfile]}+libxlsxwriter_${version[libxlsxwriter]}+mingw-gcc_${compiler}+${recipe}"

# One build at a time: a second setup waits, then finds the cache.
mkdir -p "$root"
exec 9>"$root/.lock"
flock 9
if [[ -f $root/$key/complete ]]; then
  ln -sfn "$key" "$root/current"
  echo "build-windows-libs: cached in $root/$key"
  exit 0
fi

started=$SECONDS
work=$(mktemp -d "$root/.build.XXXXXX")
chmod 755 "$work"  # apt-get source fetches as the user _apt
trap 'rm -rf "$work"' EXIT
stage=$work/stage
mkdir -p "$stage/licenses" "$work/src"

# A step's output goes to the log, shown only when the step fails.
log=$work/build.log
quiet() { "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "build-windows-libs: failed: $*" >&2; exit 1; }; }
src() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1; }
for p in "${packages[@]}"; do (cd "$work/src" && quiet apt-get source -qq "$p=${version[$p]}"); done
patch -d "$(src libxlsxwriter)" -p1 --quiet <"$scripts_dir/patches/libxlsxwriter-wide-open.patch"

for arch in "${arches[@]}"; do
  host=$arch-w64-mingw32
  prefix=$stage/$arch
  toolchain=$source_dir/cmake/toolchain-mingw-$arch.cmake
  # The toolchain files of our own builds: the posix compilers, and SSE2
  # arithmetic for i686.
  flags=-O2
  [[ $arch == i686 ]] && flags="-O2 -msse2 -mfpmath=sse"
  mkdir -p "$prefix/include" "$prefix/lib"

  # libdeflate (its Makefile, which names the static library for MinGW
  # libdeflatestatic.lib).
  cp -a "$(src libdeflate)" "$work/libdeflate-$arch"
  quiet make -s -C "$work/libdeflate-$arch" -j "$jobs" CC="$host-gcc-posix" AR="$host-ar" \
    CFLAGS="$flags" libdeflatestatic.lib
  cp "$work/libdeflate-$arch/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  cp "$work/libdeflate-$arch/libdeflate.h" "$prefix/include/"

  # libsndfile without its external codecs (FLAC, Vorbis, Opus, MPEG): wav
  # needs none of them.
  quiet cmake -S "$(src libsndfile)" -B "$work/libsndfile-$arch" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=OFF -DINSTALL_MANPAGES=OFF \
    -DINSTALL_PKGCONFIG_MODULE=OFF
  quiet cmake --build "$work/libsndfile-$arch" -j "$jobs"
  quiet cmake --install "$work/libsndfile-$arch"

  # libxlsxwriter with its own minizip and tmpfileplus (temporary files in a
  # folder its caller names), over Debian's mingw-w64 zlib.
  quiet cmake -S "$(src libxlsxwriter)" -B "$work/libxlsxwriter-$arch" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
  quiet cmake --build "$work/libxlsxwriter-$arch" -j "$jobs"
  quiet cmake --install "$work/libxlsxwriter-$arch"
  rm -rf "$prefix/lib/pkgconfig" "$prefix/lib/cmake" "$prefix/share"
done

# What goes into the Windows zips beside the programs.
for p in "${packages[@]}"; do
  mkdir -p "$stage/licenses/$p"
  cp "$(src "$p")/debian/copyright" "$stage/licenses/$p/copyright"
done
cp "$(src libdeflate)/COPYING" "$stage/licenses/libdeflate/COPYING"
cp "$(src libsndfile)/COPYING" "$stage/licenses/libsndfile/COPYING"
cp "$(src libxlsxwriter)/License.txt" "$stage/licenses/libxlsxwriter/License.txt"
cp "$scripts_dir/patches/libxlsxwriter-wide-open.patch" "$stage/licenses/libxlsxwriter/"
mkdir -p "$stage/licenses/zlib" "$stage/licenses/nlohmann-json"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/licenses/zlib/copyright"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$stage/licenses/nlohmann-json/copyright"
{
  for p in "${packages[@]}"; do
    echo "$p ${version[$p]} https://snapshot.debian.org/package/$p/${version[$p]}/"
  done
  echo "zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev) (libz-mingw-w64-dev)"
  echo "nlohmann-json $(dpkg-query -W -f='${Version}' nlohmann-json3-dev) (nlohmann-json3-dev)"
  echo "mingw-w64 gcc $compiler"
} >"$stage/sources.txt"
touch "$stage/complete"

rm -rf "${root:?}/$key"
mv "$stage" "$root/$key"
ln -sfn "$key" "$root/current"
# Earlier keys are of no further use.
find "$root" -mindepth 1 -maxdepth 1 -type d ! -name "$key" ! -name '.build.*' -exec rm -rf {} +
echo "build-windows-libs: built $root/$key in $((SECONDS - started)) s"
