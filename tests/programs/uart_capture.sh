#!/usr/bin/env bash
# Runs a script in which the real APBUART model transmits through a
# PcapLogger, then reads the capture with Wireshark's tshark and compares
# frame numbers, time stamps, lengths, interface names, directions and
# payloads with the expected listing:
#
#   uart_capture.sh VORN SCRIPT EXPECTED
set -u
export LC_ALL=C

vorn=$1 script=$2 expected=$3

if ! command -v tshark >/dev/null 2>&1; then
  echo "FAILED: tshark is needed (Debian package tshark; build.sh installs it)"
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-uart-capture-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"

cd "$scratch" || exit 1
if ! HOME="$scratch/home" "$vorn" --no-color "$script" >vorn.out 2>&1; then
  echo "FAILED: vorn failed on $script"
  cat vorn.out
  exit 1
fi
{
  HOME="$scratch/home" tshark -r uart0.pcapng -T fields -E separator=, \
    -e frame.number -e frame.time_epoch -e frame.len \
    -e frame.interface_name -e frame.packet_flags_direction
  HOME="$scratch/home" tshark -r uart0.pcapng -x
} >tshark.out 2>/dev/null
if ! diff -u "$expected" tshark.out; then
  echo "FAILED: tshark's reading differs from $expected"
  exit 1
fi
