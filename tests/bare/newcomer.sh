#!/usr/bin/env bash
# A newcomer's first hour, on a bare Debian: a minimal system of the release
# made with debootstrap from the machine's own apt mirror, the committed
# sources (HEAD, as a clone has them) copied in, and there, as root, the
# README's commands. On either release: install-deps as a user without sudo
# must say what to run as root, and tools/play builds the game (there is no
# display to start it on).
# Debian 12 (bookworm), a newcomer's whole way: an install into /usr/local
# and its removal, the build by hand, then tools/package deb and the .deb
# installed and removed; a configure with the tests and the .deb without the
# package tools must each name what is missing in one message.
# Debian 13 (trixie), what differs there: the tests' build as tools/test makes
# it (warnings as errors), the format check, the unit, end-to-end and Wayland
# tests under that release's Xvfb, sway and weston, and the .deb built,
# installed with apt, started on an Xvfb and removed.
#
# Skipped (exit 77), saying why, where the machine cannot do it: not root, no
# debootstrap, no mounts, no commit, no way to the mirror or the release not
# on it.
# The base system's tarball (made again after 30 days) and the packages apt
# downloads are kept in ${XDG_CACHE_HOME:-~/.cache}/smaylokhod/bare/RELEASE.
# Usage: newcomer.sh SOURCE_DIR WORK_DIR [RELEASE]   (bookworm by default, or trixie)
set -euo pipefail
umask 022
src=$(realpath "$1") work=$(realpath -m "$2") release=${3:-bookworm}
case $release in
  bookworm | trixie) ;;
  *) echo "usage: newcomer.sh SOURCE_DIR WORK_DIR [bookworm|trixie]" >&2; exit 2 ;;
esac
root=$work/root
skip() { echo "bare: skipped: $*"; exit 77; }
started=$SECONDS

[[ $(id -u) -eq 0 ]] || skip "needs root (debootstrap, chroot, mounts)"
command -v debootstrap >/dev/null || skip "debootstrap is missing (tools/install-deps bare)"
commit=$(git -C "$src" rev-parse --verify -q HEAD 2>/dev/null) || skip "$src has no git commit to copy"
. /etc/os-release
[[ ${ID:-} == debian ]] || skip "the machine is not Debian, so its apt mirror is not Debian's"
read -r mirror keyring < <("$src/tools/apt-mirror" 2>&1) || skip "no mirror in the machine's apt sources"
mkdir -p "$work"
/usr/lib/apt/apt-helper download-file "$mirror/dists/$release/Release" "$work/Release" >/dev/null 2>&1 ||
  skip "cannot reach $release on $mirror"
rm -f "$work/Release"

# Mount points under the system, deepest first (the mount table writes a
# space as \040, which printf %b reads back).
mounts() {
  local m
  while read -r _ m _; do
    m=$(printf '%b' "$m")
    [[ $m == "$root"/* ]] && echo "$m"
  done </proc/self/mounts | sort -r
}
# Ends what still runs in the system (a display server of the package build,
# say), then unmounts. Run on every exit, and before a new run in case the
# last one was killed.
release() {
  local p m
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/root" 2>/dev/null) == "$root" ]] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
  mounts | while read -r m; do umount "$m" 2>/dev/null || umount -l "$m" || true; done
  [[ -z $(mounts) ]]
}
# Removed only with nothing mounted in it: the cache and /dev are bound there.
remove_root() {
  release || { echo "bare: something is still mounted under $root; left in place" >&2; return 1; }
  rm -rf "$root"
}
remove_root
trap 'release || echo "bare: could not unmount everything under $root" >&2
      [[ ! -d $root ]] || echo "bare: the system is left in $root"' EXIT

cache=${XDG_CACHE_HOME:-${HOME:?}/.cache}/smaylokhod/bare/$release
base=$cache/minbase.tar
mkdir -p "$cache/archives/partial" "$cache/lists/partial"
# One run at a time uses the cache (another build tree's, say).
exec 9>"$cache/lock"
flock -n 9 || { echo "bare: waiting for another run that uses $cache"; flock 9; }
[[ -f $base && -z $(find "$base" -mtime +30) ]] || rm -f "$base"
keyring_option=()
[[ $keyring == - ]] || keyring_option=(--keyring="$keyring")
if [[ -f $base ]]; then
  echo "bare: the base system from $base"
  mkdir -p "$root"
  tar -C "$root" -xf "$base"
else
  echo "bare: making the base system with debootstrap from $mirror (kept in $base)"
  debootstrap --variant=minbase "${keyring_option[@]}" "$release" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log"; exit 1; }
  tar -C "$root" -cf "$base.part" . && mv "$base.part" "$base"
fi
echo "bare: base system ready after $((SECONDS - started)) s"

# As debootstrap leaves it, with the machine's mirror and name servers;
# dpkg without fsync, which only a system thrown away afterwards can afford.
echo "deb $mirror $release main" >"$root/etc/apt/sources.list"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
mount -t proc proc "$root/proc" || skip "cannot mount /proc in the system (no mount rights here)"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
mount --bind "$cache/lists" "$root/var/lib/apt/lists"

home=/home/newcomer/smaylokhod
mkdir -p "$root$home"
git -C "$src" archive --format=tar "$commit" | tar -C "$root$home" -xf -
echo "bare: commit $commit copied in (what is not committed is not part of this test)"

# What the newcomer does; each step says what it checks.
steps_common=$(cat <<'STEPS'
set -euo pipefail
cd /home/newcomer/smaylokhod
step() { echo; echo "bare: --- $*  [$(date +%T)]"; }
fail() { echo "bare: FAILED: $*" >&2; exit 1; }

step "tools/install-deps as a user without root and without sudo"
rc=0
out=$(setpriv --reuid=65534 --regid=65534 --clear-groups tools/install-deps build 2>&1) || rc=$?
echo "$out"
((rc != 0)) || fail "install-deps exited with 0"
[[ $out == *"as root, run:"*"apt-get update && apt-get install --no-install-recommends cmake make "* ]] ||
  fail "install-deps does not say what to run as root"

step "tools/play (its build: there is no display here)"
tools/play --build-only
[[ -x build/src/smaylokhod ]] || fail "no build/src/smaylokhod"

STEPS
)
# Debian 12: the rest of a newcomer's way.
steps_bookworm=$(cat <<'STEPS'
step "the .deb without the package tools"
rc=0
out=$(cpack --config build/CPackConfig.cmake -G DEB -B /tmp/cpack 2>&1) || rc=$?
sed -n '/CMake Error/,$p' <<<"$out"
((rc != 0)) || fail "cpack made a .deb without dpkg-dev"
[[ $out == *"tools/install-deps package"* ]] || fail "cpack does not name tools/install-deps package"

step "cmake --install build --prefix /usr/local, which builds the icons again, then removed by its manifest"
rm -r build/packaging/icons
out=$(cmake --install build --prefix /usr/local 2>&1) || { echo "$out"; fail "the install failed"; }
echo "$out"
[[ $out == *"Building what the install needs"* ]] || fail "the install did not build the missing icons"
[[ -x /usr/local/games/smaylokhod ]] || fail "no /usr/local/games/smaylokhod"
xargs rm < build/install_manifest.txt
while read -r f; do [[ ! -e $f ]] || fail "$f is left after the removal"; done <build/install_manifest.txt

step "Build by hand, as the README has it (all but starting the game)"
awk '/^## Build by hand/ { s = 1 } s && /^```sh/ { b = 1; next } b && /^```/ { exit } b' README.md |
  grep -v '^build/src/smaylokhod' >/tmp/by-hand.sh
cat /tmp/by-hand.sh
bash -euo pipefail /tmp/by-hand.sh
[[ -x build/src/smaylokhod ]] || fail "no build/src/smaylokhod"

step "a configure with the tests names everything missing at once"
rc=0
cmake -S . -B /tmp/with-tests >/tmp/with-tests.log 2>&1 || rc=$?
sed -n '/CMake Error/,$p' /tmp/with-tests.log
((rc != 0)) || fail "the tests configured without their packages"
(($(grep -c 'CMake Error' /tmp/with-tests.log) == 1)) || fail "more than one error"
for want in libgtest-dev libxtst-dev libxdamage-dev strace xvfb sway "tools/install-deps test" -DSMAYLOKHOD_TESTS=OFF; do
  grep -qF -- "$want" /tmp/with-tests.log || fail "the message does not name $want"
done

step "tools/package deb"
tools/package deb
deb=$(ls build-package/packages/smaylokhod_*.deb)

step "the .deb installed with apt, as the README says, and removed"
apt install -y "./$deb"
[[ -x /usr/games/smaylokhod ]] || fail "no /usr/games/smaylokhod"
apt remove -y smaylokhod
STEPS
)
# Debian 13: what the other versions there (compilers, formatter, display
# servers, libraries) could break.
steps_trixie=$(cat <<'STEPS'
step "the tests' build, with the packages of tools/install-deps build test, as tools/test makes it"
tools/install-deps build test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMAYLOKHOD_TESTS=ON -DSMAYLOKHOD_WERROR=ON >/dev/null
cmake --build build -j"$SMAYLOKHOD_JOBS"

step "the format check (which must not skip itself here), the unit, end-to-end and Wayland tests"
tools/check-format || fail "tools/check-format exited with $?"
# The display servers here, in a network namespace of their own: an X
# server's abstract socket (@/tmp/.X11-unix/X0) is the machine's, not the
# system's, and a client would find the machine's own servers there.
unshare --net ctest --test-dir build --output-on-failure -j"$SMAYLOKHOD_JOBS" -L 'unit|e2e|wayland'

step "tools/package deb, the .deb installed with apt, started on an Xvfb, and removed"
tools/package deb
apt install -y "./$(ls build-package/packages/smaylokhod_*.deb)"
unshare --net bash -euo pipefail -c '
  Xvfb :7 -nolisten tcp -dpi 96 >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X7 ]] && break; sleep 0.1; done
  DISPLAY=:7 /usr/games/smaylokhod &
  game=$!
  rc=0
  DISPLAY=:7 timeout 20 xdotool search --sync --onlyvisible --classname smaylokhod >/dev/null || rc=$?
  kill "$game" "$xvfb"
  wait "$game" "$xvfb" || true
  exit $rc' || fail "the installed game showed no window on Xvfb"
apt remove -y smaylokhod
STEPS
)
env_keep=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb
          SMAYLOKHOD_JOBS="${SMAYLOKHOD_JOBS:-2}")
for v in http_proxy https_proxy no_proxy; do [[ -z ${!v:-} ]] || env_keep+=("$v=${!v}"); done
steps=steps_$release
chroot "$root" /usr/bin/env -i "${env_keep[@]}" /bin/bash -c "$steps_common"$'\n'"${!steps}"

echo "bare: all steps passed in $((SECONDS - started)) s"
trap - EXIT
remove_root
