#!/bin/bash
# Messages that carry outside text (hostile file, folder and menu names,
# command-line words) are safe lines: see hostile_messages.py.
# Usage: hostile_messages.sh BUILD/bin
exec python3 "$(dirname "$0")/hostile_messages.py" "$1"
