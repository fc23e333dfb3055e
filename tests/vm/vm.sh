#!/usr/bin/env bash
# A small Linux guest for tests that need a real kernel driver (vfat, exfat, usb-storage) which
# this machine's own kernel cannot load. Boots Debian's own kernel under QEMU (software
# emulation), with busybox as the guest's first userland and the host's root shared read-only
# over 9p: commands run chrooted into it, so the host's own programs and build run unchanged.
# The guest writes only into its work folder (a host folder shared read-write and mounted at the
# same path), and disk images are hot-plugged and pulled as USB sticks through the QEMU monitor.
#
# As a library (source it):
#   vm_prepare CACHE        fetches and unpacks the kernel (cached), builds the initramfs;
#                           returns 77 with one line on standard output when it cannot
#   vm_start WORK           boots; WORK must be an empty folder with a plain path
#   vm_run SCRIPT           runs bash SCRIPT in the guest (cwd WORK); prints its output, returns
#                           its exit code (124 when it timed out, 125 when the guest is gone)
#   vm_plug SERIAL IMAGE    attaches IMAGE as a USB stick; vm_run 'stick_dev SERIAL' gives its node
#   vm_pull SERIAL          pulls it (no unmount first: the guest sees the device vanish)
#   vm_stop                 powers the guest off
# Guest scripts have these helpers: stick_dev SERIAL (waits, prints /dev/sdX), stick_gone SERIAL.
#
# As a command:
#   tests/vm/vm.sh [--cache DIR] [--disk SERIAL=IMAGE]... COMMAND...
#   runs each COMMAND in one boot and prints its output and exit code; exits 77 when the
#   guest cannot be had here, else with the last command's exit code.

VM_MODULES=(fat vfat exfat nls_cp437 nls_ascii nls_iso8859-1 nls_utf8 9p 9pnet_virtio virtio_pci
            xhci-pci usb-storage uas sd_mod)
VM_BOOT_TIMEOUT=${VM_BOOT_TIMEOUT:-240}
VM_CMD_TIMEOUT=${VM_CMD_TIMEOUT:-600}

vm_log() { printf 'vm: %s\n' "$*" >&2; }

# Prints the versioned kernel package that linux-image-amd64 stands for.
vm_kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}

vm_prepare() {
    local cache=$1 tool
    for tool in qemu-system-x86_64 apt-get dpkg-deb depmod cpio gzip; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed, so the guest kernel cannot run here"
            return 77
        fi
    done
    VM_BUSYBOX=$(command -v busybox || true)
    if [ -z "$VM_BUSYBOX" ] || ldd "$VM_BUSYBOX" >/dev/null 2>&1; then
        echo "SKIP: no static busybox (package busybox-static) for the guest's userland"
        return 77
    fi
    local package version
    package=$(vm_kernel_package)
    if [ -z "$package" ]; then
        echo "SKIP: apt knows no linux-image-amd64 kernel package (run apt-get update)"
        return 77
    fi
    version=${package#linux-image-}
    VM_KDIR="$cache/kernel-$version"
    if [ ! -e "$VM_KDIR/.complete" ]; then
        mkdir -p "$cache"
        local tmp
        tmp=$(mktemp -d "$cache/fetch-XXXXXX")
        if ! (cd "$tmp" && apt-get -o APT::Sandbox::User=root -q download "$package" >download.log 2>&1); then
            echo "SKIP: the kernel package $package cannot be fetched: $(tail -n 1 "$tmp/download.log")"
            rm -rf "$tmp"
            return 77
        fi
        dpkg-deb -x "$tmp"/*.deb "$tmp/root"
        depmod -b "$tmp/root" "$version"
        rm -rf "$VM_KDIR"
        mkdir -p "$VM_KDIR/modules"
        cp "$tmp/root/boot/vmlinuz-$version" "$VM_KDIR/vmlinuz"
        # The wanted modules and what they need, in load order.
        local dep="$tmp/root/lib/modules/$version/modules.dep" order=() seen=" "
        vm_add_module() {
            local name=$1 line file deps i
            line=$(grep -E "/${name//-/[-_]}\.ko(\.[a-z]+)?:" "$dep" | head -n 1)
            [ -n "$line" ] || { vm_log "no module $name in $package"; return 1; }
            file=${line%%:*}
            case "$seen" in *" $file "*) return 0 ;; esac
            read -r -a deps <<<"${line#*:}"
            for ((i = ${#deps[@]} - 1; i >= 0; i--)); do
                local d=${deps[$i]##*/}
                vm_add_module "${d%%.ko*}" || return 1
            done
            seen+="$file "
            order+=("$file")
        }
        local m
        for m in "${VM_MODULES[@]}"; do vm_add_module "$m" || { rm -rf "$tmp"; return 1; }; done
        for m in "${order[@]}"; do
            cp "$tmp/root/lib/modules/$version/$m" "$VM_KDIR/modules/"
            basename "$m" >>"$VM_KDIR/modules/order"
        done
        rm -rf "$tmp"
        touch "$VM_KDIR/.complete"
        vm_log "kernel $version unpacked into $VM_KDIR"
    fi
    vm_build_initramfs "$cache/initramfs.gz"
}

vm_build_initramfs() {
    local out=$1 root
    root=$(mktemp -d "${out%/*}/initramfs-XXXXXX")
    mkdir -p "$root"/{bin,dev,proc,sys,host,modules}
    cp "$VM_BUSYBOX" "$root/bin/busybox"
    ln -s busybox "$root/bin/sh"
    cp "$VM_KDIR"/modules/* "$root/modules/"
    cat >"$root/init" <<'INIT'
#!/bin/sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /modules/order); do insmod /modules/$m || echo "insmod $m failed"; done
work=$(sed -n 's/.*corvane\.work=\([^ ]*\).*/\1/p' /proc/cmdline)
opts=trans=virtio,version=9p2000.L,msize=512000
mount -t 9p -o $opts,ro,cache=loose hostroot /host || { echo "no host root"; reboot -f; }
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t devtmpfs dev /host/dev
# The host's /tmp stays visible (read-only, like the rest): the checkout and its build may live
# there. What the guest's programs write for themselves goes to a folder of the work share.
mount -t tmpfs run /host/run
mkdir -p /host$work
mount -t 9p -o $opts,rw work /host$work || { echo "no work folder"; reboot -f; }
ctl=/host$work/.vm
mkdir -p /host$work/.tmp
env="PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=$work TMPDIR=$work/.tmp LANG=C.UTF-8 TZ=UTC"
echo ready >$ctl/ready
n=1
while :; do
    if [ -e $ctl/$n.halt ]; then
        sync
        reboot -f
    elif [ -e $ctl/$n.sh ]; then
        chroot /host /usr/bin/env -i $env /bin/bash -c \
            "cd '$work' && . '$work/.vm/guest-lib.sh' && . '$work/.vm/$n.sh'" \
            >$ctl/$n.out 2>&1 </dev/null
        echo $? >$ctl/$n.rc.tmp
        mv $ctl/$n.rc.tmp $ctl/$n.rc
        n=$((n + 1))
    else
        sleep 0.05
    fi
done
INIT
    chmod +x "$root/init"
    (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$out.tmp"
    mv "$out.tmp" "$out"
    rm -rf "$root"
    VM_INITRD=$out
}

vm_start() {
    VM_WORK=$1
    VM_DRIVES=0
    VM_CTL="$VM_WORK/.vm"
    mkdir -p "$VM_CTL"
    echo 0 >"$VM_CTL/counter"
    cat >"$VM_CTL/guest-lib.sh" <<'LIB'
# Helpers for commands run in the guest.
stick_sysdir() {  # SERIAL: the /sys/block entry of the USB disk with that serial number
    local b d
    for b in /sys/block/sd*; do
        [ -e "$b" ] || continue
        d=$(readlink -f "$b/device")
        while [ "$d" != / ] && [ ! -e "$d/serial" ]; do d=${d%/*}; done
        if [ -e "$d/serial" ] && [ "$(cat "$d/serial")" = "$1" ]; then echo "$b"; return 0; fi
    done
    return 1
}
stick_dev() {  # SERIAL: waits up to 60 s for the stick, prints its device node
    local i b
    for ((i = 0; i < 600; i++)); do
        if b=$(stick_sysdir "$1") && [ -b "/dev/${b##*/}" ] && [ "$(cat "$b/size")" != 0 ]; then
            echo "/dev/${b##*/}"; return 0
        fi
        sleep 0.1
    done
    echo "no stick $1 appeared" >&2
    return 1
}
stick_gone() {  # SERIAL: waits up to 60 s until the stick has left
    local i
    for ((i = 0; i < 600; i++)); do
        stick_sysdir "$1" >/dev/null || return 0
        sleep 0.1
    done
    echo "stick $1 is still there" >&2
    return 1
}
LIB
    mkfifo "$VM_CTL/mon.in" "$VM_CTL/mon.out"
    qemu-system-x86_64 -accel tcg,thread=multi -machine q35 -cpu max -smp 2 -m 1536 \
        -nodefaults -display none -no-reboot \
        -kernel "$VM_KDIR/vmlinuz" -initrd "$VM_INITRD" \
        -append "console=ttyS0 quiet loglevel=4 panic=-1 corvane.work=$VM_WORK" \
        -serial "file:$VM_CTL/console.log" \
        -chardev "pipe,id=mon0,path=$VM_CTL/mon" -mon chardev=mon0,mode=readline \
        -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
        -virtfs "local,path=$VM_WORK,mount_tag=work,security_model=none,multidevs=remap" \
        -device qemu-xhci,id=xhci \
        </dev/null >"$VM_CTL/qemu.log" 2>&1 &
    VM_PID=$!
    # Should this shell be killed (a test runner's timeout), the guest goes with it.
    local shell=$BASHPID
    (while kill -0 "$shell" 2>/dev/null && kill -0 "$VM_PID" 2>/dev/null; do sleep 1; done
     kill "$VM_PID" 2>/dev/null) </dev/null >/dev/null 2>&1 &
    VM_WATCH=$!
    exec {VM_MON}<>"$VM_CTL/mon.in"
    cat <>"$VM_CTL/mon.out" >"$VM_CTL/monitor.log" &
    VM_MONCAT=$!
    local i
    for ((i = 0; i < VM_BOOT_TIMEOUT * 10; i++)); do
        [ -e "$VM_CTL/ready" ] && return 0
        if ! kill -0 "$VM_PID" 2>/dev/null; then break; fi
        sleep 0.1
    done
    vm_log "the guest did not come up; QEMU said: $(tail -n 5 "$VM_CTL/qemu.log")"
    vm_log "console: $(tail -n 20 "$VM_CTL/console.log")"
    vm_kill
    return 1
}

vm_run() {
    local script=$1 timeout=${2:-$VM_CMD_TIMEOUT} i
    vm_next || return 125
    printf '%s\n' "$script" >"$VM_CTL/$VM_N.tmp"
    mv "$VM_CTL/$VM_N.tmp" "$VM_CTL/$VM_N.sh"
    for ((i = 0; i < timeout * 20; i++)); do
        if [ -e "$VM_CTL/$VM_N.rc" ]; then
            cat "$VM_CTL/$VM_N.out"
            return "$(cat "$VM_CTL/$VM_N.rc")"
        fi
        if ((i % 20 == 0)) && ! kill -0 "$VM_PID" 2>/dev/null; then
            vm_log "the guest is gone; console: $(tail -n 20 "$VM_CTL/console.log")"
            return 125
        fi
        sleep 0.05
    done
    vm_log "command $VM_N timed out after $timeout s"
    return 124
}

# Numbers the guest's next command; kept in a file, as vm_run may run in a subshell.
vm_next() {
    VM_N=$(($(cat "$VM_CTL/counter") + 1))
    echo "$VM_N" >"$VM_CTL/counter"
}

vm_monitor() { printf '%s\n' "$*" >&"$VM_MON"; }

vm_plug() {
    local serial=$1 image=$2
    VM_DRIVES=$((VM_DRIVES + 1))
    vm_monitor "drive_add 0 if=none,id=drive$VM_DRIVES,file=$image,format=raw"
    vm_monitor "device_add usb-storage,bus=xhci.0,drive=drive$VM_DRIVES,id=$serial,serial=$serial,removable=on"
}

vm_pull() { vm_monitor "device_del $1"; }

vm_stop() {
    [ -n "${VM_PID:-}" ] || return 0
    vm_next
    touch "$VM_CTL/$VM_N.halt"
    local i
    for ((i = 0; i < 300; i++)); do
        kill -0 "$VM_PID" 2>/dev/null || break
        sleep 0.1
    done
    vm_kill
}

vm_kill() {
    [ -n "${VM_PID:-}" ] && kill "$VM_PID" 2>/dev/null && wait "$VM_PID" 2>/dev/null
    [ -n "${VM_MONCAT:-}" ] && kill "$VM_MONCAT" 2>/dev/null && wait "$VM_MONCAT" 2>/dev/null
    [ -n "${VM_WATCH:-}" ] && kill "$VM_WATCH" 2>/dev/null && wait "$VM_WATCH" 2>/dev/null
    [ -n "${VM_MON:-}" ] && exec {VM_MON}>&-
    VM_PID="" VM_MONCAT="" VM_MON="" VM_WATCH=""
    return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    cache="${CORVANE_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane-vm}"
    disks=()
    while [ $# -gt 0 ]; do
        case $1 in
            --cache) cache=$2; shift 2 ;;
            --disk) disks+=("$2"); shift 2 ;;
            *) break ;;
        esac
    done
    [ $# -gt 0 ] || { echo "usage: vm.sh [--cache DIR] [--disk SERIAL=IMAGE]... COMMAND..." >&2; exit 2; }
    vm_prepare "$cache" || exit $?
    work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-vm-XXXXXX")
    trap 'vm_kill; rm -rf "$work"' EXIT
    vm_start "$work" || exit 1
    for d in "${disks[@]}"; do vm_plug "${d%%=*}" "$(readlink -f "${d#*=}")"; done
    rc=0
    for c in "$@"; do
        echo "\$ $c"
        vm_run "$c" && rc=0 || rc=$?
        echo "[exit $rc]"
    done
    vm_stop
    exit "$rc"
fi
