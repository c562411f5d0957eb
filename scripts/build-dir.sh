# Sourced by the scripts after they change to the checkout: BUILD_DIR may be absolute or relative
# to the checkout (default build/); build_dir is always absolute.
build_dir=$(realpath -m -- "${BUILD_DIR:-build}")
