#!/usr/bin/env bash
# Installs what is needed, builds, seeds the default stand-in machine and starts the wizard.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup-deps.sh"
bash "$root/scripts/build.sh"
machine=${MOLVEX_MACHINE:-$HOME/.local/share/molvex/machine}
"$root/build/tools/machine/molvex-machine" seed "$machine"
MOLVEX_MACHINE=$machine exec "$root/build/installer/src/main/MolvexSetup" "$@"
