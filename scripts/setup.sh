#!/usr/bin/env bash
# Installs everything the build and the tests need (Debian packages only).
# The one step that changes the machine, all of it idempotent: Debian
# packages (and the i386 architecture, a backports or deb-src apt source where
# needed), the binfmt_misc entry for i386 programs, zlib1.dll in Wine's
# folders, the locales, and the Windows libraries' cache. The tests change
# nothing of the machine themselves but the release check, which installs
# and removes the .deb (scripts/check-release.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"

packages=(
  cmake ninja-build g++ git
  libgtest-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools binutils-mingw-w64
  wine wine64 wine32:i386 libz-mingw-w64 libz-mingw-w64-dev
  xvfb xdotool x11-utils locales fonts-wqy-microhei imagemagick librsvg2-bin pngquant optipng
  clang libclang-rt-14-dev clang-format-14 tmux python3
  dpkg-dev man-db bash-completion unzip faketime
  libxlsxwriter-dev pkg-config
  python3-pandas python3-openpyxl libreoffice-calc-nogui poppler-utils
  nlohmann-json3-dev libdeflate-dev libmatio-dev libsndfile1-dev
  python3-numpy python3-scipy python3-h5py python3-soundfile sox sigrok-cli pulseview
  python3-dev pybind11-dev python3-pytest mypy
  octave
)

export DEBIAN_FRONTEND=noninteractive
# Another apt run on the machine holds the lock for a while: wait for it.
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }
updated=
apt_update() { [[ -n $updated ]] || apt_get update -qq; updated=1; }

# The shipped Windows program is the 32-bit one: its tests need the 32-bit
# Wine, from Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi

# Some kernels are built without 32-bit x86 support and refuse i386
# programs: Wine's 32-bit loader, and the i386 helpers that some packages
# run as they install (so this comes before the packages). There a
# binfmt_misc entry hands each i386 program to qemu-i386; flag F opens the
# interpreter once, at registration, so it serves Wine's child processes in
# any namespace too. The interpreter is a static qemu-user of version 10 or
# later: 7.2's ignores the addresses Wine asks for, and every Wine process
# then spins about 70 s before it starts.
i386_exit_status() {  # the exit status of a tiny i386 program that exits with 7
  local probe status=0
  probe=$(mktemp /tmp/korvane-i386-probe.XXXXXX)
  # ELF header, one loadable segment, then: mov eax,1; mov ebx,7; int 0x80
  printf '\177ELF\1\1\1\0\0\0\0\0\0\0\0\0\2\0\3\0\1\0\0\0\124\200\4\10\64\0\0\0'\
'\0\0\0\0\0\0\0\0\64\0\40\0\1\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\0\200\4\10'\
'\0\200\4\10\140\0\0\0\140\0\0\0\5\0\0\0\0\20\0\0\270\1\0\0\0\273\7\0\0\0\315\200' >"$probe"
  chmod +x "$probe"
  timeout 60 "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  echo "$status"
}
binfmt=/proc/sys/fs/binfmt_misc
i386_magic='magic 7f454c4601010100000000000000000002000300'
qemu_version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
qemu_is_new() { [[ -n $qemu_version ]] && dpkg --compare-versions "$qemu_version" ge 1:10; }
# Emulation set up by someone else, or with an older qemu, is set up anew.
foreign_entry=
for entry in "$binfmt"/*; do
  if [[ -f $entry ]] && grep -qx "$i386_magic" "$entry" 2>/dev/null &&
      ! { grep -qx 'interpreter /usr/bin/qemu-i386' "$entry" && grep -q '^flags: .*F' "$entry" &&
          qemu_is_new; }; then
    foreign_entry=1
  fi
done
if [[ -n $foreign_entry || $(i386_exit_status) != 7 ]]; then
  if ! qemu_is_new; then
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    target=()
    if [[ $release == bookworm ]]; then
      if ! grep -rqs '^[^#]*bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        cat >/etc/apt/sources.list.d/bookworm-backports.sources <<'EOF2'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF2
        updated=
      fi
      target=(-t bookworm-backports)
    fi
    apt_update
    # Without the recommended qemu-user-binfmt: the one entry below is all
    # that is needed.
    apt_get install -y -qq --no-install-recommends "${target[@]}" qemu-user >/dev/null
  fi
  mountpoint -q "$binfmt" || mount -t binfmt_misc binfmt_misc "$binfmt"
  # Whatever entry for i386 programs there was, ours replaces it.
  for entry in "$binfmt"/*; do
    [[ -f $entry && $entry != "$binfmt/register" && $entry != "$binfmt/status" ]] || continue
    if grep -qx "$i386_magic" "$entry"; then
      echo -1 >"$entry"
    fi
  done
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
    >"$binfmt/register"
  status=$(i386_exit_status)
  if [[ $status != 7 ]]; then
    echo "setup: i386 programs still do not run through qemu-i386 (exit status $status)" >&2
    exit 1
  fi
fi

# The core tests run once more on an emulated processor without the
# 512-bit registers (scripts/emulated-cpu-tests.sh), with qemu-x86_64 from
# qemu-user, wherever the step above has not installed it already. Without
# the recommended qemu-user-binfmt, which would hand every i386 program to
# this qemu (Debian 12's 7.2, which the step above replaces where it is
# needed for i386 programs).
if ! dpkg-query -W -f='${Status}' qemu-user 2>/dev/null | grep -q "ok installed"; then
  apt_update
  apt_get install -y -qq --no-install-recommends qemu-user >/dev/null
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  apt_update
  apt_get install -y -qq "${missing[@]}" >/dev/null
fi

# Debian's Wine 8.0 loads zlib1.dll from its own Windows folders without
# shipping it there; the mingw-w64 build of zlib is the same library.
for pair in x86_64-linux-gnu/wine/x86_64-windows:x86_64-w64-mingw32 \
            i386-linux-gnu/wine/i386-windows:i686-w64-mingw32; do
  wine_dir=/usr/lib/${pair%%:*}
  if [[ -d $wine_dir && ! -e $wine_dir/zlib1.dll ]]; then
    cp "/usr/${pair##*:}/lib/zlib1.dll" "$wine_dir/zlib1.dll"
  fi
done

# Chinese dialog texts under Wine need a generated zh_CN.UTF-8 locale (ANSI
# code page 936 there); the file-name tests also run in en_US.UTF-8 (1252).
missing_locale=0
for wanted in zh_CN en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^$wanted\.utf-\?8$"; then
    sed -i "s/^# *$wanted.UTF-8 UTF-8/$wanted.UTF-8 UTF-8/" /etc/locale.gen
    grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen || echo "$wanted.UTF-8 UTF-8" >> /etc/locale.gen
    missing_locale=1
  fi
done
if [[ $missing_locale == 1 ]]; then locale-gen >/dev/null; fi

# The exports' libraries for the Windows builds, cross-built from Debian's
# source packages into a cache outside the clone (once per source version).
bash "$(dirname "$0")/build-windows-libs.sh"
