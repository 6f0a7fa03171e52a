#!/usr/bin/env bash
# Builds the server and starts it in the foreground.
source "$(dirname "$0")/scripts/prepare.sh"
exec "$BUILD_DIR/serverside"
