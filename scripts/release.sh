#!/usr/bin/env bash
# Builds what a user downloads, from a clean checkout of the current commit, into
# dist/: the Windows zip (xinglu-tail-<version>-win64.zip) and the Debian package
# (xinglu-tail_<version>_amd64.deb). Every time stamp is the commit's
# (SOURCE_DATE_EPOCH), so the bytes depend on the commit alone: the script then
# builds everything a second time, in other folders, and fails unless both builds
# gave the same bytes. --once skips that second build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh release
check=1
[[ ${1:-} == --once ]] && check=0
jobs=${TAIL_JOBS:-2}

export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
    echo "note: uncommitted changes are not in the release; it is built from $(git rev-parse --short HEAD)" >&2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/xinglu-tail-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

# build_in FOLDER: a clean checkout of HEAD in FOLDER/src, both builds beside it;
# the artifacts end in FOLDER/dist.
build_in() {
    local dir=$1
    mkdir -p "$dir/src" "$dir/dist"
    git archive HEAD | tar -x -C "$dir/src"
    cmake -S "$dir/src" -B "$dir/windows" -G Ninja -DBUILD_TESTING=OFF -DTAIL_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/mingw-w64-x86_64.cmake" >/dev/null
    cmake --build "$dir/windows" --target win64_zip -j "$jobs"
    cmake -S "$dir/src" -B "$dir/linux" -G Ninja -DBUILD_TESTING=OFF -DTAIL_WERROR=ON >/dev/null
    cmake --build "$dir/linux" --target deb -j "$jobs"
    cp "$dir"/windows/dist/*.zip "$dir"/linux/dist/*.deb "$dir/dist/"
}

build_in "$work/a"
if ((check)); then
    build_in "$work/b"
    for f in "$work"/a/dist/*; do
        if ! cmp "$f" "$work/b/dist/$(basename "$f")"; then
            echo "not reproducible: two builds of one commit gave different $(basename "$f")" >&2
            exit 1
        fi
    done
    echo "reproducible: both builds gave the same bytes"
fi
mkdir -p "$root/dist"
cp "$work"/a/dist/* "$root/dist/"
(cd "$root/dist" && sha256sum -- *.zip *.deb)
