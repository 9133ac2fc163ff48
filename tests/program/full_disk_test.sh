#!/usr/bin/env bash
# A disk that runs out of room under the file system, during writeback: an ext2 image on a loop
# device whose backing store (a small tmpfs) fills long before the image does. The save must
# fail with the reason and keep the earlier file. Needs root and a loop device; exit 77 (skip)
# where there are none.
set -uo pipefail
program="$1"
skip() { echo "skipped: $1"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "needs root to mount a loop device"
command -v losetup >/dev/null && command -v mkfs.ext2 >/dev/null || skip "needs losetup and mkfs.ext2"

work=$(mktemp -d)
device=""
cleanup() {
  cd /
  mountpoint -q "$work/disk" && umount "$work/disk"
  [ -n "$device" ] && losetup -d "$device"
  mountpoint -q "$work/store" && umount "$work/store"
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/store" "$work/disk"
mount -t tmpfs -o size=8m tmpfs "$work/store" 2>/dev/null || skip "cannot mount a tmpfs here"
truncate -s 64M "$work/store/disk.img"
mkfs.ext2 -q -F "$work/store/disk.img" >/dev/null 2>&1 || skip "mkfs.ext2 failed"
device=$(losetup -f --show "$work/store/disk.img" 2>/dev/null) || skip "no free loop device"
mount "$device" "$work/disk" 2>/dev/null || skip "cannot mount the loop device"

printf 'an earlier mesh\r\n' >"$work/disk/DAZAZOVO.WLD"
sync
cd "$work/disk"
# About 16 MB of file on a disk whose blocks can hold only 8 MB.
printf '\n400\n400\n2\n' | "$program" >"$work/out" 2>"$work/err"
status=$?
cd /

fail=0
[ "$status" -eq 2 ] || { echo "exit status $status, expected 2"; fail=1; }
grep -Eq '^Cannot (write|save) DAZAZOVO.WLD: (No space left on device|Input/output error)$' \
  "$work/out" || { echo "no file error naming the reason:"; tail -3 "$work/out"; fail=1; }
if grep -q 'File saved' "$work/out"; then echo "said File saved"; fail=1; fi
[ "$(cat "$work/disk/DAZAZOVO.WLD")" = "$(printf 'an earlier mesh\r\n')" ] ||
  { echo "the earlier file was not kept"; fail=1; }
left=$(ls -A "$work/disk" | grep -v '^lost+found$' | tr '\n' ' ')
[ "$left" = "DAZAZOVO.WLD " ] || { echo "left in the folder: $left"; fail=1; }
[ "$fail" -eq 0 ] && echo "full disk: save refused, earlier file kept"
exit "$fail"
