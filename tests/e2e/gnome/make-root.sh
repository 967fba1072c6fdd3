#!/usr/bin/env bash
# Makes the Debian 13 root that the GNOME Wayland tests run a headless session in, and
# installs the program's package into it.
#   make-root.sh ROOT DEB
# The root is made once (debootstrap minbase, then the GNOME packages) and kept: a later
# run finds ROOT/.tail-root-ready and only installs DEB again. It is built in ROOT.new
# and renamed when complete, so a run cut off half-way never leaves a root that looks
# ready. Needs root rights, debootstrap and the network (deb.debian.org or $TAIL_MIRROR).
set -euo pipefail

root=${1:?usage: make-root.sh ROOT DEB}
deb=${2:?usage: make-root.sh ROOT DEB}
mirror=${TAIL_MIRROR:-http://deb.debian.org/debian}
suite=trixie
# Debian 12's portals are too old (no GlobalShortcuts); this set is what a headless
# gnome-shell with its portals, Settings' shortcuts dialog, a GTK 4 window and Chinese
# text needs without the recommended extras; the accessibility bus and its GObject
# bindings let the tests see which dialog shows and what has the focus.
packages=(gnome-shell mutter xwayland xdg-desktop-portal xdg-desktop-portal-gnome
          gnome-control-center gnome-settings-daemon dbus dbus-daemon dbus-bin
          libglib2.0-bin python3-gi gir1.2-gtk-4.0 fonts-noto-cjk
          gsettings-desktop-schemas at-spi2-core gir1.2-atspi-2.0)

[ "$(id -u)" -eq 0 ] || { echo "make-root.sh: needs root rights" >&2; exit 2; }
[ -f "$deb" ] || { echo "make-root.sh: no package at $deb" >&2; exit 2; }
root=$(realpath -m "$root")

# Mounts left by a run that was killed (the session mounts these into the root): an
# unfinished root cannot be removed, nor a finished one used, while they stand.
unmount_under() {
    local dir=$1
    awk -v d="$dir" '$5 == d || index($5, d "/") == 1 { print $5 }' /proc/self/mountinfo |
        sort -r | while read -r m; do umount "$m" 2>/dev/null || umount -l "$m"; done
}

in_root() {
    local dir=$1
    shift
    DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 LC_ALL=C.UTF-8 \
        chroot "$dir" env PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

if [ ! -e "$root/.tail-root-ready" ]; then
    new=$root.new
    unmount_under "$new"
    rm -rf "$new"
    mkdir -p "$(dirname "$root")"
    start=$SECONDS
    debootstrap --variant=minbase "$suite" "$new" "$mirror"
    echo "deb $mirror $suite main" > "$new/etc/apt/sources.list"
    # Package scripts inside want /proc; nothing else is mounted while installing.
    mount -t proc proc "$new/proc"
    trap 'umount "$new/proc" 2>/dev/null || umount -l "$new/proc"' EXIT
    in_root "$new" apt-get update -q
    in_root "$new" apt-get install -y -q --no-install-recommends "${packages[@]}"
    in_root "$new" apt-get clean
    umount "$new/proc"
    trap - EXIT
    touch "$new/.tail-root-ready"
    unmount_under "$root"
    rm -rf "$root"
    mv "$new" "$root"
    echo "make-root.sh: root made in $((SECONDS - start)) s"
fi

# The program's package, every run: the one just built replaces the one from before
# (its dependencies, Qt 6, come from trixie). The list again, so that a package added
# to it reaches a root made before.
unmount_under "$root"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || umount -l "$root/proc"' EXIT
cp "$deb" "$root/tmp/xinglu-tail.deb"
in_root "$root" apt-get install -y -q --no-install-recommends "${packages[@]}"
in_root "$root" apt-get install -y -q --no-install-recommends --reinstall /tmp/xinglu-tail.deb
rm -f "$root/tmp/xinglu-tail.deb"
