#!/usr/bin/env bash
# Proves the README's two commands on a machine that has nothing but bash, apt and git:
# builds a minimal Debian 12 (bookworm) chroot, puts a clean clone of this repository in it
# with ../shared beside it (as CI has), and runs ./test and then ./play --help inside it.
#
#   tools/check_fresh_machine.sh [--setup-only | --readme] [--keep] [CHROOT_DIR]
#
# --setup-only  only run tools/setup.sh in the chroot and check the tool chain is there
# --readme      instead of the two commands, every command of the README from top to bottom
#               (tools/readme_commands.sh), each with what it printed; the whole outputs are
#               left in CHROOT_DIR.readme-logs
# --keep        leave the chroot in place afterwards (it is always rebuilt at the start)
# CHROOT_DIR    where to build it; default /work/chroot/bookworm. Never inside the repo.
#
# Needs root. The Debian mirror is the one this machine's apt already uses.
set -euo pipefail

setup_only=0
readme=0
keep=0
root=/work/chroot/bookworm
for arg in "$@"; do
  case $arg in
    --setup-only) setup_only=1 ;;
    --readme) readme=1 ;;
    --keep) keep=1 ;;
    -h | --help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option: $arg" >&2; exit 2 ;;
    *) root=$arg ;;
  esac
done

if ((EUID != 0)); then
  echo "check_fresh_machine.sh needs root (debootstrap, chroot and mounts)." >&2
  exit 1
fi

repo=$(git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --show-toplevel)
shared=$(cd "$repo/.." && pwd)/shared
root=$(realpath -m "$root")
case $root/ in
  "$repo"/* | / | /work/ | /tmp/) echo "refusing to build the chroot at $root" >&2; exit 2 ;;
esac

# The first bookworm (not -security, not -updates) deb source in this machine's apt set-up.
find_mirror() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] || continue
    awk '$1 == "deb" {
           sub(/\[[^]]*\][ \t]*/, "")
           if ($3 == "bookworm") { print $2; exit }
         }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    awk 'function flush() {
           if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ / bookworm / && enabled != "no") {
             split(uris, u, " "); if (u[1] != "") { print u[1]; found = 1 }
           }
           types = ""; suites = ""; uris = ""; enabled = ""; key = ""
         }
         /^#/ { next }
         /^[ \t]*$/ { flush(); if (found) exit; next }
         /^[ \t]/ { if (key == "uris") uris = uris " " $0; next }
         {
           key = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
           gsub(/^[ \t]+|[ \t]+$/, "", value)
           if (key == "types") types = value
           else if (key == "suites") suites = value
           else if (key == "uris") uris = value
           else if (key == "enabled") enabled = tolower(value)
         }
         END { if (!found) flush() }' "$file"
  done
}
mirror=$(find_mirror | head -n 1)
if [[ -z $mirror ]]; then
  echo "no Debian bookworm source found in /etc/apt/sources.list(.d)" >&2
  exit 1
fi

if ! command -v debootstrap >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends debootstrap
fi

mounted() { awk -v r="$root" '$2 == r || index($2, r "/") == 1 { found = 1 } END { exit !found }' /proc/mounts; }

unmount_all() {
  local point
  for point in "$root/dev" "$root/proc"; do
    if mountpoint -q "$point" 2>/dev/null; then umount -R "$point" || umount -R -l "$point"; fi
  done
}

remove_chroot() {
  [[ -e $root ]] || return 0
  unmount_all
  if mounted; then
    echo "something is still mounted under $root; not deleting it" >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}

finish() {
  local rc=$?
  unmount_all
  if ((keep)); then echo "chroot kept at $root"; else remove_chroot; fi
  exit "$rc"
}

remove_chroot
mkdir -p "$(dirname "$root")"
trap finish EXIT

started=$SECONDS
echo "== debootstrap bookworm (minbase + git) into $root"
debootstrap --variant=minbase --include=git bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
  tail -n 30 "$root.debootstrap.log" >&2
  exit 1
}
rm -f "$root.debootstrap.log"
# This machine's apt may carry settings its mirror needs (for example, accepting an archive
# snapshot whose Release file has passed its Valid-Until date): give the chroot the same.
apt-config dump | grep -E '^Acquire::Check-(Valid-Until|Date) ' >"$root/etc/apt/apt.conf.d/99host-acquire" || true
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Likewise the certificate authorities this machine trusts beyond Debian's own (a network that
# inspects its HTTPS traffic, as the npm registry's is here): the page's build fetches its two
# npm packages over HTTPS. The chroot gets this machine's bundle and points Node.js at it.
trusted_bundle=
if [[ -f /etc/ssl/certs/ca-certificates.crt ]]; then
  mkdir -p "$root/etc/ssl/host"
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/host/ca-certificates.crt"
  trusted_bundle=/etc/ssl/host/ca-certificates.crt
fi
echo "   took $((SECONDS - started)) s"

mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"

mkdir -p "$root/build"
git clone --quiet --no-hardlinks "$repo" "$root/build/wordslice"
if [[ -d $shared ]]; then
  cp -r "$shared" "$root/build/shared"
  chmod -R a-w "$root/build/shared"
else
  echo "warning: $shared not found; the chroot has no shared/ beside the repo" >&2
fi
echo "== clone of $(git -C "$root/build/wordslice" log -1 --format='%h %s')"

in_chroot() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 CI=true \
    ${trusted_bundle:+NODE_EXTRA_CA_CERTS=$trusted_bundle} \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /build/wordslice && $1" </dev/null
}

if ((readme)); then
  step=$SECONDS
  readme_rc=0
  in_chroot 'tools/readme_commands.sh /readme-logs' || readme_rc=$?
  rm -rf "$root.readme-logs"
  cp -r "$root/readme-logs" "$root.readme-logs" || true
  echo "   the README's commands took $((SECONDS - step)) s; their outputs: $root.readme-logs"
  if ((readme_rc != 0)); then exit "$readme_rc"; fi
elif ((setup_only)); then
  step=$SECONDS
  echo "== tools/setup.sh"
  in_chroot 'tools/setup.sh'
  echo "   took $((SECONDS - step)) s"
  in_chroot 'command -v cmake g++ ninja pkg-config && g++ --version | head -n 1 && cmake --version | head -n 1 && tools/setup.sh && echo "setup.sh: second run had nothing to install"'
else
  step=$SECONDS
  echo "== ./test"
  in_chroot './test'
  echo "   ./test took $((SECONDS - step)) s"
  step=$SECONDS
  echo "== ./play --help"
  in_chroot './play --help'
  echo "   ./play --help took $((SECONDS - step)) s"
fi
echo "== fresh machine check passed in $((SECONDS - started)) s"
