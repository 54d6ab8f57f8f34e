#!/usr/bin/env bash
# Builds the packages twice with tools/package, from two copies of the
# sources in folders of different names, one after the other, the second
# under another umask, time zone, locale and (where /dev/shm is a tmpfs with
# room) file system, and compares the SHA-256 of the .deb, the exe and the
# zip. Names every file that differs, and shows why the first one does with
# diffoscope. The copies are removed when all agree.
# Usage: check_reproducible.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(realpath "$1") work=$(realpath -m "$2")
# Each copy builds its own Windows program.
unset SMAYLOKHOD_WIN32_BUILD

# tools/package would install what is missing; a test only says so.
for tool in i686-w64-mingw32-g++-win32 dpkg-source cpack Xvfb; do
  command -v "$tool" >/dev/null ||
    { echo "reproducible: $tool is missing (tools/install-deps build windows package)" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"

# What a clone holds, with the work not yet committed: the files git tracks
# and those it would add. A tree without git is copied as it is, less builds.
copy_sources() {
  mkdir -p "$1"
  if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$src" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do [[ -e $src/$f || -L $src/$f ]] && printf '%s\0' "$f"; done |
      tar -C "$src" --null -T - -cf - | tar -C "$1" -xf -
  else
    tar -C "$src" --exclude='./build*' -cf - . | tar -C "$1" -xf -
  fi
}

# The second build goes to another file system where there is room in a
# tmpfs: directory sizes and the order of directory entries differ there.
# Its folder is noted, so that a run after a failed one removes it.
if [[ -f $work.second ]]; then
  old=$(cat "$work.second")
  [[ $old == /dev/shm/smaylokhod-second-build.* ]] && rm -rf "$old"
fi
rm -f "$work.second"
second=$work/second-build-elsewhere
if [[ $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs && -w /dev/shm ]] &&
   (($(df -Pk /dev/shm | awk 'NR == 2 { print $4 }') > 1024 * 1024)); then
  second=$(mktemp -d /dev/shm/smaylokhod-second-build.XXXXXX)
  echo "$second" >"$work.second"
fi

# build DIR UMASK TZ LOCALE: the packages from a copy in DIR/smaylokhod.
build() {
  local tree=$1/smaylokhod
  copy_sources "$tree"
  echo "reproducible: building in $tree (umask $2, TZ=$3, LC_ALL=$4)"
  if ! (umask "$2" && TZ=$3 LC_ALL=$4 "$tree/tools/package" >"$1/package.log" 2>&1); then
    tail -n 50 "$1/package.log"
    echo "reproducible: tools/package failed in $tree (log: $1/package.log)" >&2
    exit 1
  fi
}

start=$SECONDS
build "$work/first" 0022 UTC C
build "$second" 0002 XST-5:45 C.UTF-8
echo "reproducible: both builds took $((SECONDS - start)) s"

status=0
for pattern in build-package/packages/smaylokhod_*.deb build-win32/smaylokhod.exe \
               build-package/packages/smaylokhod-*-win32.zip; do
  files=()
  for tree in "$work/first/smaylokhod" "$second/smaylokhod"; do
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
