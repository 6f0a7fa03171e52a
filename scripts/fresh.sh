#!/usr/bin/env bash
# Proves the set-up on a new machine: makes a minimal Debian 12 root with debootstrap, clones this
# checkout's committed HEAD into its /tmp (with shared/ beside it, where there is one) and runs .ci/run in
# the clone as CI does: as root, with CI=true and no standard input. Needs root on Debian; installs
# debootstrap. Exits with the command's status; the root stays for a look afterwards.
#
#     scripts/fresh.sh                    # a new root under /var/tmp, then .ci/run
#     scripts/fresh.sh ROOT [COMMAND...]  # ROOT made when it is not a Debian root yet; COMMAND in the clone
#
# A ROOT made earlier is taken as it is, so a root that a run has already installed into is not fresh.
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh.sh: needs root (debootstrap, chroot and mounts)" >&2; exit 2; }
root=${1:-$(mktemp -d /var/tmp/serverside-fresh.XXXXXX)}
shift || true
command=("$@")
[ ${#command[@]} -gt 0 ] || command=(bash .ci/run)

if ! command -v debootstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi
if [ ! -e "$root/etc/debian_version" ]; then
    echo "fresh.sh: making a Debian 12 root in $root"
    mkdir -p "$root"
    debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" >"$root.debootstrap.log" 2>&1 || {
        tail -n 20 "$root.debootstrap.log" >&2
        echo "fresh.sh: debootstrap failed; its log is $root.debootstrap.log" >&2
        exit 1
    }
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

clone="$root/tmp/serverside"
rm -rf "$clone" "$root/tmp/shared"
git clone --quiet "$top" "$clone"
[ -d "$top/../shared" ] && cp -r "$top/../shared" "$root/tmp/shared" && chmod -R a-w "$root/tmp/shared"
echo "fresh.sh: $(git -C "$clone" log -1 --format='%h %s') in /tmp/serverside of $root"

# In a mount namespace of our own, so every mount goes when the run ends. The root is made a mount point
# of its own: the tests' unshare -m refuses a root that is only a folder.
status=0
unshare -m --propagation private bash -s "$root" "${command[@]}" <<'RUN' || status=$?
set -euo pipefail
root=$1
shift
mount --bind "$root" "$root"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI=true TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /tmp/serverside && "$@" </dev/null' fresh "$@"
RUN
echo "fresh.sh: ${command[*]} exited with status $status"
exit "$status"
