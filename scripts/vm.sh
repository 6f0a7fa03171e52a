#!/usr/bin/env bash
# Runs the system tests on the instrument's own CAN path: Qt's socketcan plug-in on a Linux vcan interface
# "can0", in a small virtual machine, because these machines' kernel has no CAN. The machine boots Debian's
# kernel with a busybox initramfs, sees the host's tree read-only (9p) and the build tree writable, creates
# can0, and runs ctest in build/ there with the simulator on can0 and the server started with no
# SERVERSIDE_CAN_* variables. Needs a build in build/ (./test.sh makes one) and root (or sudo) to install.
# Extra arguments go to ctest. Exits with ctest's status; the machine powers off on every path.
#
#     scripts/vm.sh                         # software emulation: leaves out the tests timed to the instrument
#     SERVERSIDE_VM_KVM=1 scripts/vm.sh     # with KVM where it works: every test
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build"
work="$top/build-vm"
minutes=${SERVERSIDE_VM_MINUTES:-30}

PREPARE_PACKAGES="qemu-system-x86 linux-image-amd64 busybox-static kmod iproute2 cpio" PREPARE_INSTALL_ONLY=1 \
    source "$top/scripts/prepare.sh"
[ -x "$build/serverside" ] || { echo "vm.sh: no build in $build; run ./test.sh first" >&2; exit 2; }

# The newest installed Debian kernel, with its own modules.
kernel=$(ls /boot/vmlinuz-*-amd64 | sort -V | tail -n 1)
version=${kernel#/boot/vmlinuz-}

# The initramfs: busybox, the modules with their dependencies in load order, and the init below.
rm -rf "$work"
mkdir -p "$work/initramfs/bin" "$work/initramfs/modules" "$work/share"
cp /bin/busybox "$work/initramfs/bin/busybox"
: > "$work/initramfs/modules/order"
modprobe -S "$version" --show-depends -a virtio_pci 9pnet_virtio 9p can can-raw vcan \
    | awk '$1 == "insmod" && !seen[$2]++ { print $2 }' \
    | while read -r module; do
        cp "$module" "$work/initramfs/modules/"
        basename "$module" >> "$work/initramfs/modules/order"
    done

cat > "$work/initramfs/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /root
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $(cat /modules/order); do
    case $module in
    *.xz) xz -dc "/modules/$module" > /tmp.ko && insmod /tmp.ko && rm /tmp.ko ;;
    *) insmod "/modules/$module" ;;
    esac
done
# The share names the checkout's path, which may hold any character a kernel command line cannot.
mkdir -p /host /share
mount -t 9p -o trans=virtio,version=9p2000.L,rw share /share
top=$(cat /share/top)
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000 host /host
mount --bind /host /root
mount --rbind /dev /root/dev
mount -t proc proc /root/proc
mount -t sysfs sys /root/sys
mount -t tmpfs tmp /root/tmp
mount -t tmpfs run /root/run
mount -t tmpfs mnt /root/mnt
# The checkout may lie under a folder that a tmpfs now covers (a clone in /tmp): put it back in its place.
mkdir -p "/root$top"
mount --bind "/host$top" "/root$top"
mount -t 9p -o trans=virtio,version=9p2000.L,rw,msize=512000 build "/root$top/build"
mount --bind /share "/root$top/build-vm/share"
chroot /root /bin/sh -c '
    ip link set dev lo up
    ip link add dev can0 type vcan && ip link set dev can0 up
    ip -details link show dev can0
    export SERVERSIDE_TEST_CAN=socketcan HOME=/tmp TMPDIR=/tmp
    share="$0/build-vm/share"
    # One ctest argument a line, each passed as it stands.
    set --
    while IFS= read -r argument; do set -- "$@" "$argument"; done < "$share/args"
    cd "$0/build" && ctest --output-on-failure --timeout 600 "$@"
    echo $? > "$share/status"' "$top"
sync
poweroff -f
INIT
chmod +x "$work/initramfs/init"
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet | gzip -1) > "$work/initramfs.gz"

# Under software emulation a fresh server misses its first reply windows (see tests/CMakeLists.txt).
accel=(-accel tcg,thread=multi)
printf '%s' "$top" > "$work/share/top"
: > "$work/share/args"
if [ "${SERVERSIDE_VM_KVM:-0}" = 1 ] && [ -w /dev/kvm ]; then
    accel=(-accel kvm -cpu host)
else
    printf '%s\n' --label-exclude 'realtime|replywindow|vmtiming' > "$work/share/args"
fi
printf '%s\n' "$@" >> "$work/share/args"
echo "Booting $kernel (${accel[*]}), at most $minutes minutes"
status=0
timeout --kill-after=10 "${minutes}m" qemu-system-x86_64 "${accel[@]}" -m 2048 -smp 4 -nographic -no-reboot \
    -kernel "$kernel" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 quiet panic=-1" \
    -virtfs local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap \
    -virtfs local,path="$build",mount_tag=build,security_model=none \
    -virtfs local,path="$work/share",mount_tag=share,security_model=none \
    -nic none </dev/null || status=$?
if [ ! -s "$work/share/status" ]; then
    echo "vm.sh: the machine gave no test status (qemu exit $status)" >&2
    exit 1
fi
exit "$(cat "$work/share/status")"
