# shellcheck shell=bash
# What the project's scripts share; sourced, never run. Each function says
# what it does. Scripts that source it run with `set -euo pipefail` from the
# project's top folder.

# fail MESSAGE...: says what went wrong, after the script's name, and stops.
fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# is_installed PACKAGE: whether Debian's package is installed.
is_installed() {
    local status
    status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
    [ "$status" = "install ok installed" ]
}

# missing_packages PACKAGE...: those of Debian's packages that are not
# installed, on one line.
missing_packages() {
    local missing=() package
    for package in "$@"; do
        is_installed "$package" || missing+=("$package")
    done
    echo "${missing[*]}"
}

# ensure_packages PACKAGE...: installs those of Debian's packages that are
# missing, if any. What they only recommend is left out: diffoscope-minimal
# alone recommends 63 packages, from ffmpeg to ghostscript, which take
# minutes to install and no check uses.
ensure_packages() {
    local missing
    missing=$(missing_packages "$@")
    if [ -n "$missing" ]; then
        echo "installing $missing"
        apt-get update -q
        # shellcheck disable=SC2086 # one package a word
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
    fi
}

# gnu_triplet ARCHITECTURE: the GNU triplet of Debian's architecture, which
# names its cross compiler.
gnu_triplet() {
    local triplet
    # dpkg-architecture warns when no compiler for it is installed yet.
    triplet=$(dpkg-architecture -a "$1" -qDEB_HOST_GNU_TYPE 2>/dev/null) ||
        fail "dpkg-architecture, from dpkg-dev, knows no architecture $1"
    [ -n "$triplet" ] || fail "dpkg-architecture gave no GNU triplet for $1"
    echo "$triplet"
}

# host_architecture: Debian's name of the build machine's architecture.
host_architecture() {
    dpkg --print-architecture
}

# load_architectures: reads the table of Linux architectures, through its one
# reader, into architecture_names and, by Debian's name, rpm_architecture,
# qemu_program, expected_vfp_args (empty for none),
# expected_file_description and expected_musl_file_description (empty where
# the architecture has no musl).
load_architectures() {
    local rows name rpm qemu vfp_args description musl_description
    rows=$(cmake -P release/platforms/architectures.cmake) || fail "the table of architectures is unreadable"
    architecture_names=()
    declare -gA rpm_architecture=() qemu_program=() expected_vfp_args=() expected_file_description=() \
        expected_musl_file_description=()
    # shellcheck disable=SC2034 # read by the scripts that source this
    while IFS=$'\t' read -r name rpm qemu vfp_args description musl_description; do
        architecture_names+=("$name")
        rpm_architecture[$name]=$rpm
        qemu_program[$name]=$qemu
        expected_vfp_args[$name]=${vfp_args#-}
        expected_file_description[$name]=$description
        expected_musl_file_description[$name]=${musl_description#-}
    done <<<"$rows"
}

# ensure_musl ARCHITECTURE...: installs Debian's musl for each of these
# architectures that the table says has it: musl-tools and musl-dev for the
# build machine's own, and multiarch musl-dev:NAME, its architecture added
# to dpkg first, for each other.
ensure_musl() {
    local host foreign name packages=()
    host=$(host_architecture)
    foreign=$(dpkg --print-foreign-architectures)
    for name in "$@"; do
        [ -n "${expected_musl_file_description[$name]}" ] || continue
        # Named with its architecture: dpkg-query asked of a package that
        # is installed for several answers for each.
        [ "$name" = "$host" ] || grep -qx "$name" <<<"$foreign" || dpkg --add-architecture "$name"
        packages+=("musl-dev:$name")
        [ "$name" != "$host" ] || packages+=(musl-tools)
    done
    ((${#packages[@]} == 0)) || ensure_packages "${packages[@]}"
}

# cross_compilers: Debian's cross compiler, g++-TRIPLET, for each
# architecture of the table but the build machine's own, one to a line.
cross_compilers() {
    local others architecture triplet
    others=$(other_architectures)
    for architecture in $others; do
        triplet=$(gnu_triplet "$architecture")
        echo "g++-$triplet"
    done
}

# side_by_side COMMAND...: starts the command in the background, first
# waiting, while RANKS_SIDE_BY_SIDE commands that it started are running (2
# unless set), for one of them to end; the caller waits for the last ones
# and reads their results.
side_by_side_running=0
side_by_side() {
    local most=${RANKS_SIDE_BY_SIDE:-2}
    [[ $most =~ ^[1-9][0-9]*$ ]] || fail "RANKS_SIDE_BY_SIDE is $most, not a count"
    if ((side_by_side_running >= most)); then
        wait -n || true
        side_by_side_running=$((side_by_side_running - 1))
    fi
    "$@" &
    side_by_side_running=$((side_by_side_running + 1))
}

# require_architecture NAME: stops, listing the names it knows, unless
# Debian's NAME is an architecture of the table.
require_architecture() {
    if [ -z "${1:-}" ] || [ -z "${rpm_architecture[$1]+known}" ]; then
        fail "\"${1:-}\" is not an architecture in release/platforms/architectures.txt;" \
            "it knows ${architecture_names[*]}"
    fi
}

# other_architectures: Debian's names of every architecture of the table but
# the build machine's own, one to a line.
other_architectures() {
    local host name
    host=$(host_architecture)
    for name in "${architecture_names[@]}"; do
        [ "$name" = "$host" ] || echo "$name"
    done
}

# project_version BUILD_FOLDER: the version that project() gave the build.
project_version() {
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
    [ -n "$version" ] || fail "$1 holds no configured build"
    echo "$version"
}

# make_source_release: makes the source release of the commit checked out,
# configuring nothing, and prints its path, build/ranks-VERSION.tar.gz.
make_source_release() {
    local made release
    made=$(cmake -P release/source-release.cmake)
    release=$(sed -n 's/^-- Source release: //p' <<<"$made")
    [ -f "$release" ] || fail "the source release was not made: $made"
    echo "$release"
}

# release_version RELEASE: the version that the source release's name gives.
release_version() {
    local name
    name=$(basename "$1" .tar.gz)
    echo "${name#ranks-}"
}

# unpack_for_debian RELEASE FOLDER: lays the source release out in FOLDER as
# a Debian packager does: the release as ranks_VERSION.orig.tar.gz, and
# unpacked, with release/debian/ copied in as debian/.
unpack_for_debian() {
    local release=$1 folder=$2 version
    version=$(release_version "$release")
    mkdir -p "$folder"
    cp "$release" "$folder/ranks_$version.orig.tar.gz"
    tar -xzf "$release" -C "$folder"
    cp -r release/debian "$folder/ranks-$version/debian"
}

# stage NAME COMMAND...: runs one stage of a run, and says how long it took;
# print_stage_times lists every stage's time at the end.
stage_names=()
stage_seconds=()
stage() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    "$@"
    stage_names+=("$name")
    stage_seconds+=($((SECONDS - start)))
    echo "== $name: $((SECONDS - start)) s"
}

print_stage_times() {
    local index total=0
    for index in "${!stage_names[@]}"; do
        printf '%6d  %s\n' "${stage_seconds[$index]}" "${stage_names[$index]}"
        total=$((total + stage_seconds[index]))
    done
    printf '%6d  in all\n' "$total"
}
