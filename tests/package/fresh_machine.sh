#!/usr/bin/env bash
# The newcomer's path on a fresh Debian 12 machine, in a chroot made with
#   debootstrap --variant=minbase bookworm ROOT http://deb.debian.org/debian
# (run as root; the chroot needs network for apt). Slow: not part of CI.
#   fresh_machine.sh ROOT build     clones this repository's HEAD into ROOT
#                                   and runs `make demo` and `make test` there
#                                   with only `make` installed beforehand
#   fresh_machine.sh ROOT ci        clones HEAD into ROOT and runs .ci/run
#                                   there, with /sys and /dev bound from the
#                                   host (loop devices, FUSE) and /proc
#   fresh_machine.sh ROOT deb DEB   installs the package with apt-get and
#                                   runs quarnel, its manual page and the
#                                   bash completion
# /proc and /dev/pts are mounted in a private mount namespace, so they go
# away with it.
set -euo pipefail
root=$(realpath "${1:?usage: $0 ROOT build|deb DEB}")
mode=${2:?usage: $0 ROOT build|deb DEB}
src=$(realpath "$(dirname "$0")/../..")
cp /etc/resolv.conf "$root/etc/resolv.conf"

inChroot() {
  unshare --mount --fork /bin/sh -c "
    mount -t proc proc '$root/proc' &&
    mount -t devpts -o newinstance,ptmxmode=0666 devpts '$root/dev/pts' &&
    rm -f '$root/dev/ptmx' && ln -s pts/ptmx '$root/dev/ptmx' &&
    exec chroot '$root' /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb /bin/bash -c \"\$0\"" "$1"
}

# .ci/run's suites need the host's devices (loop devices, FUSE) and sysfs.
inChrootWithDevices() {
  unshare --mount --fork /bin/sh -c "
    mount --rbind /dev '$root/dev' && mount --make-rslave '$root/dev' &&
    mount --rbind /sys '$root/sys' && mount --make-rslave '$root/sys' &&
    mount -t proc proc '$root/proc' &&
    exec chroot '$root' /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c \"\$0\"" "$1"
}

case $mode in
  ci)
    rm -rf "$root/src/quarnel-ci"
    mkdir -p "$root/src"
    git clone -q "$src" "$root/src/quarnel-ci"
    inChrootWithDevices 'set -e
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -qq && apt-get install -y -qq make git >/dev/null
      cd /src/quarnel-ci
      time .ci/run </dev/null'
    ;;
  build)
    rm -rf "$root/src/quarnel"
    mkdir -p "$root/src"
    git clone -q "$src" "$root/src/quarnel"
    inChroot 'set -e
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -qq && apt-get install -y -qq make >/dev/null
      cd /src/quarnel
      echo "== make demo"; time make demo
      echo "== make test"; time make test'
    ;;
  deb)
    deb=$(realpath "${3:?usage: $0 ROOT deb DEB}")
    cp "$deb" "$root/tmp/"
    inChroot "set -e
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -qq
      apt-get install -y -qq /tmp/$(basename "$deb") man-db bash-completion >/dev/null
      echo \"== quarnel --version: \$(quarnel --version 2>&1)\"
      echo '== man quarnel (first lines)'; MANWIDTH=80 man quarnel 2>&1 | head -n 8
      echo '== bash completion of: quarnel ver'
      bash -ic 'source /usr/share/bash-completion/bash_completion
        COMP_WORDS=(quarnel ver); COMP_CWORD=1
        _completion_loader quarnel; \$(complete -p quarnel | sed \"s/.*-F \\([^ ]*\\) .*/\\1/\")
        echo \"\${COMPREPLY[@]}\"' 2>/dev/null"
    ;;
esac
