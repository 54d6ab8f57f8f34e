#!/usr/bin/env bash
# Builds the packages twice with tools/package, one build after the other,
# and compares the SHA-256 of the .deb, the exe and the zip. The two builds
# differ in everything a rebuilder's machine may differ in, all at once:
#   first: a git checkout, Unix Makefiles, this user, umask 022, UTC, C,
#          in a plain folder;
#   second: a `git archive` tarball of the same commit, Ninja, another user
#          (nobody, when this runs as root), umask 002, another time zone
#          and locale, in a folder named "с пробелом/a b", on a tmpfs where
#          one has room (directory sizes and entry order differ there).
# The commit is made of the sources as they are, uncommitted work included,
# in a scratch repository. Names every file that differs, and shows why the
# first one does with diffoscope. The copies are removed when all agree.
# Usage: check_reproducible.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(realpath "$1") work=$(realpath -m "$2")
# Each copy builds its own Windows program.
unset SMAYLOKHOD_WIN32_BUILD CMAKE_GENERATOR

# tools/package would install what is missing; a test only says so.
for tool in i686-w64-mingw32-g++-win32 dpkg-source cpack git zip make ninja; do
  command -v "$tool" >/dev/null ||
    { echo "reproducible: $tool is missing (tools/install-deps build windows package)" >&2; exit 1; }
done
# A run after a failed one removes what that one kept.
if [[ -f $work.second ]]; then
  old=$(cat "$work.second")
  [[ $old == /dev/shm/smaylokhod-second-build.* ]] && rm -rf "$old"
fi
rm -rf "$work" "$work.second"
mkdir -p "$work"

# The commit: what a clone holds, with the work not yet committed (the files
# git tracks and those it would add); a tree without git as it is, less builds.
repo=$work/repo
mkdir -p "$repo"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$src" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [[ -e $src/$f || -L $src/$f ]] && printf '%s\0' "$f"; done |
    tar -C "$src" --null -T - -cf - | tar -C "$repo" -xf -
  when=$(git -C "$src" log -1 --format=%ct)
else
  tar -C "$src" --exclude='./build*' -cf - . | tar -C "$repo" -xf -
  when=$(date +%s)
fi
git_() {
  GIT_AUTHOR_DATE="@$when +0000" GIT_COMMITTER_DATE="@$when +0000" git -C "$repo" \
    -c user.name=reproducible -c user.email=reproducible@localhost -c commit.gpgsign=false "$@"
}
git_ init -q -b main
git_ add -A
git_ commit -q -m "the sources under test"

# The second build's folder, on a tmpfs where there is room; noted, so that
# a run after a failed one removes it.
second=$work/second-build-elsewhere
if [[ $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs && -w /dev/shm ]] &&
   (($(df -Pk /dev/shm | awk 'NR == 2 { print $4 }') > 1024 * 1024)); then
  second=$(mktemp -d /dev/shm/smaylokhod-second-build.XXXXXX)
  echo "$second" >"$work.second"
fi
first_tree=$work/first/smaylokhod
second_tree="$second/с пробелом/a b"
git clone -q "$repo" "$first_tree"
mkdir -p "$second_tree"
git -C "$repo" archive --format=tar HEAD | tar -C "$second_tree" -xf -

# As root, the second build runs as nobody, in a copy nobody owns.
as_other=()
if [[ $(id -u) -eq 0 ]] && id nobody >/dev/null 2>&1; then
  chmod 755 "$second"
  chown -R nobody: "$second"
  as_other=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$second")
  "${as_other[@]}" test -w "$second_tree" ||
    { echo "reproducible: nobody cannot write to $second_tree" >&2; exit 1; }
else
  echo "reproducible: not root, so both builds run as $(id -un)"
fi

# build TREE LOG GENERATOR UMASK TZ LOCALE [COMMAND-PREFIX...]: the packages of TREE.
build() {
  local tree=$1 log=$2 generator=$3 mask=$4 tz=$5 locale=$6
  shift 6
  echo "reproducible: building in $tree ($generator, umask $mask, TZ=$tz, LC_ALL=$locale${1:+, as nobody})"
  if ! (umask "$mask" && "$@" env CMAKE_GENERATOR="$generator" TZ="$tz" LC_ALL="$locale" \
          "$tree/tools/package" >"$log" 2>&1); then
    tail -n 50 "$log"
    echo "reproducible: tools/package failed in $tree (log: $log)" >&2
    exit 1
  fi
}

start=$SECONDS
build "$first_tree" "$work/first/package.log" "Unix Makefiles" 0022 UTC C
build "$second_tree" "$second/package.log" Ninja 0002 XST-5:45 C.UTF-8 "${as_other[@]}"
echo "reproducible: both builds took $((SECONDS - start)) s"

status=0
for pattern in build-package/packages/smaylokhod_*.deb build-win32/smaylokhod.exe \
               build-package/packages/smaylokhod-*-win32.zip; do
  files=()
  for tree in "$first_tree" "$second_tree"; do
    found=("$tree"/$pattern)
    [[ ${#found[@]} -eq 1 && -f ${found[0]} ]] || { echo "reproducible: no single $pattern in $tree" >&2; exit 1; }
    files+=("${found[0]}")
  done
  a=$(sha256sum <"${files[0]}") b=$(sha256sum <"${files[1]}")
  if [[ $a == "$b" ]]; then
    echo "reproducible: ${a%% *}  ${files[0]##*/}"
    continue
  fi
  echo "reproducible: ${files[0]##*/} differs: ${a%% *} against ${b%% *}" >&2
  if ((status == 0)) && command -v diffoscope >/dev/null; then
    diffoscope --no-progress --max-report-size 200000 --text - "${files[@]}" | head -n 200 || true
  fi
  status=1
done
((status == 0)) || { echo "reproducible: the builds differ; both are kept, in $work and $second" >&2; exit 1; }
rm -rf "$work" "$second" "$work.second"
