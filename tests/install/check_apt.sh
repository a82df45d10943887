#!/usr/bin/env bash
# The Debian packages on this machine itself: installed with apt, used as root would use them
# (a simulated board in a root of its own; eapi on the default root, which has no board and
# must stay unmade), removed with apt remove --purge, and nothing they brought or made left
# behind. It changes the machine: root only, and it refuses when a package of ours is
# installed already. Not run by ./test; check_packages.sh does the same on a dpkg root of its
# own.
#
# usage: tests/install/check_apt.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] || {
    echo "check_apt.sh installs packages: run it as root" >&2
    exit 2
}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmar-apt.XXXXXX")
installed=()
# Whatever happens, the machine is left without the packages this script installed.
cleanup() {
    [ ${#installed[@]} -eq 0 ] ||
        apt-get remove --purge -y -qq "${installed[@]}" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/packages/*.deb)
packages=()
for deb in "${debs[@]}"; do
    packages+=("$(dpkg-deb -f "$deb" Package)")
done
for package in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
        echo "$package is installed on this machine: not touching it" >&2
        exit 2
    fi
done
[ ! -e /var/lib/eapi ] || {
    echo "/var/lib/eapi exists on this machine: not touching it" >&2
    exit 2
}

export DEBIAN_FRONTEND=noninteractive
installed=("${packages[@]}")
apt-get install -y -qq --no-install-recommends "${debs[@]}" >"$work/apt.log" 2>&1 ||
    fail "apt-get install: $(cat "$work/apt.log")"
for package in "${packages[@]}"; do
    dpkg -L "$package" >>"$work/files"
done
ldconfig -p | grep -q 'libvelmar.so.1 ' || fail "the linker's cache does not know libvelmar.so.1"

# Used: a board in a root of its own, then the default root, which does not exist.
export EAPI_ROOT=$work/root
eapi-sim-install /usr/share/velmar/boards/default.json /usr/share/velmar/profiles \
    >"$work/use.log" 2>&1 &&
    eapi info >>"$work/use.log" 2>&1 || fail "installed programs: $(cat "$work/use.log")"
unset EAPI_ROOT
rc=0
eapi info >"$work/default-root.log" 2>&1 || rc=$?
[ $rc -eq 3 ] || fail "eapi info on the default root: exit $rc, $(cat "$work/default-root.log")"
grep -qF "the system root /var/lib/eapi does not exist" "$work/default-root.log" ||
    fail "eapi info on the default root: $(cat "$work/default-root.log")"
[ ! -e /var/lib/eapi ] || fail "eapi made the default root /var/lib/eapi"

apt-get remove --purge -y -qq "${packages[@]}" >>"$work/apt.log" 2>&1 ||
    fail "apt-get remove --purge: $(cat "$work/apt.log")"
installed=()
for package in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q .; then
        fail "dpkg still knows $package: $(dpkg-query -W -f='${Status}' "$package")"
    fi
done
# Every file is gone; a folder only when it was the packages' own.
while read -r path; do
    if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == */velmar* || $path == */doc/* ]]; }; then
        fail "the purge left $path"
    fi
done <"$work/files"
if ldconfig -p | grep -q libvelmar; then
    fail "the linker's cache still knows libvelmar"
fi
[ ! -e /var/lib/eapi ] || fail "/var/lib/eapi is left"
echo "apt: ${packages[*]} installed, used, purged; nothing left"
