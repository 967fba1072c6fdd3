#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
#   install-deps.sh build   the Linux program
#   install-deps.sh test    both programs and every test (Wine, a virtual X display)
#   install-deps.sh release the downloads (scripts/release.sh)
set -euo pipefail

build=(cmake ninja-build g++ pkg-config qt6-base-dev libx11-dev libxi-dev libxtst-dev
       libxcb1-dev qt6-webengine-dev libgtest-dev googletest xdg-utils fonts-noto-cjk)
run_virtual=(xvfb openbox trayer xdotool xclip x11-utils imagemagick python3)
# clang with libFuzzer and the sanitizer runtimes: the fuzz targets and the sanitizer build;
# dpkg-dev and lintian: the Debian package the test run makes and checks; xfce4-panel on
# its own D-Bus session bus (dbus-daemon, dbus-send from dbus-bin): a StatusNotifier tray;
# xfwm4: Xfce's window manager; chromium, mousepad and dbus-run-session (dbus-daemon): real
# programs that the end-to-end tests paste into; libxfixes-dev: a test program that watches
# the clipboard's owner; debootstrap: the Debian 13 root of the GNOME Wayland tests.
test=(g++-mingw-w64-x86-64 wine wine64 locales libsm-dev clang libclang-rt-14-dev dpkg-dev lintian
      xfce4-panel dbus-daemon dbus-bin xfwm4 chromium mousepad libxfixes-dev debootstrap)
# The Windows zip and the Debian package (dpkg-shlibdeps finds its dependencies).
release=(g++-mingw-w64-x86-64 dpkg-dev python3 git)

case "${1:-build}" in
build) wanted=("${build[@]}") ;;
demo) wanted=("${build[@]}" "${run_virtual[@]}") ;;
test) wanted=("${build[@]}" "${run_virtual[@]}" "${test[@]}") ;;
release) wanted=("${build[@]}" "${release[@]}") ;;
*) echo "usage: $0 build|demo|test|release" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine takes the ANSI code page from the locale: zh_CN.UTF-8 gives code page 936.
if [ "${1:-build}" = test ] && ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
    "${sudo[@]}" localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
