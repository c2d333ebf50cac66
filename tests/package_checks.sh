# Checks of built packages, shared by the install test, the cross builds and
# the distribution packages. Sourced: it reads the table of architectures and
# defines functions.

# The architectures the programs are built for, from the project's table of
# them, by Debian's name: RPM's name for each, its qemu-user program, the
# Tag_ABI_VFP_args that `readelf -A` shows of its programs (empty for none),
# and how `file` describes them.
architecture_names=()
declare -A rpm_architecture=() qemu_program=() expected_vfp_args=() expected_file_description=()
while IFS="|" read -r name rpm qemu vfp_args description; do
    name=${name// /} rpm=${rpm// /} qemu=${qemu// /} vfp_args=$(sed 's/^ *//; s/ *$//; s/^-$//' <<<"$vfp_args")
    architecture_names+=("$name")
    rpm_architecture[$name]=$rpm
    qemu_program[$name]=$qemu
    expected_vfp_args[$name]=$vfp_args
    expected_file_description[$name]=${description# }
done < <(grep -v "^#" "$(dirname "${BASH_SOURCE[0]}")/../cmake/linux-architectures.txt")
unset name rpm qemu vfp_args description

# require_architecture NAME: fails, listing the names it knows, unless Debian's
# NAME is an architecture in the table.
require_architecture() {
    [ -n "${1:-}" ] && [ -n "${rpm_architecture[$1]+known}" ] ||
        package_check_failed "\"${1:-}\" is not an architecture in cmake/linux-architectures.txt;" \
            "it knows ${architecture_names[*]}"
}

# other_architectures: Debian's names of every architecture in the table but
# the build machine's own, one to a line.
other_architectures() {
    local host name
    host=$(dpkg --print-architecture)
    for name in "${architecture_names[@]}"; do
        [ "$name" = "$host" ] || echo "$name"
    done
}

# project_version BUILD_FOLDER: the version that project() gave the build.
project_version() {
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
    [ -n "$version" ] || package_check_failed "$1 holds no configured build"
    echo "$version"
}

package_check_failed() {
    echo "package check: $*" >&2
    exit 1
}

# check_built_for PROGRAM ARCHITECTURE: `file` sees the program as built and
# linked for the architecture, and it passes floating-point values as the
# architecture does, which tells armhf programs from armel ones.
check_built_for() {
    local program=$1 architecture=$2
    require_architecture "$architecture"
    local description
    description=$(file -b "$program")
    grep -Eq "^${expected_file_description[$architecture]}" <<<"$description" ||
        package_check_failed "$program is not built for $architecture: $description"
    local attributes vfp_args
    attributes=$(readelf -A "$program")
    vfp_args=$(sed -n 's/^ *Tag_ABI_VFP_args: //p' <<<"$attributes")
    [ "$vfp_args" = "${expected_vfp_args[$architecture]}" ] ||
        package_check_failed "$program passes floating point in ${vfp_args:-the default way}," \
            "not as $architecture does"
}

# check_programs_built_for FOLDER ARCHITECTURE: both programs stand in the
# folder, built for the architecture.
check_programs_built_for() {
    local program
    for program in ranksort rankscan; do
        [ -f "$1/$program" ] || package_check_failed "$1 holds no $program"
        check_built_for "$1/$program" "$2"
    done
}

# check_deb DEB ARCHITECTURE: the package is labelled for the architecture,
# holds both programs built for it, the manual pages and the documents,
# depends on nothing, and lintian finds nothing, pedantic tags included.
check_deb() {
    local deb=$1 architecture=$2
    [ -f "$deb" ] || package_check_failed "$deb was not made"
    local labelled
    labelled=$(dpkg-deb -f "$deb" Architecture)
    [ "$labelled" = "$architecture" ] || package_check_failed "$deb is labelled $labelled"
    [ -z "$(dpkg-deb -f "$deb" Depends)" ] || package_check_failed "$deb has dependencies"

    local contents
    contents=$(dpkg-deb -c "$deb")
    local path
    for path in usr/bin/ranksort usr/bin/rankscan usr/share/man/man1/ranksort.1.gz \
        usr/share/man/man1/rankscan.1.gz usr/share/doc/ranks/copyright \
        usr/share/doc/ranks/changelog.gz usr/share/lintian/overrides/ranks; do
        grep -q " \./$path\$" <<<"$contents" || package_check_failed "$deb lacks $path"
    done

    local unpacked
    unpacked=$(mktemp -d)
    dpkg-deb -x "$deb" "$unpacked"
    check_programs_built_for "$unpacked/usr/bin" "$architecture"
    rm -rf "$unpacked"

    check_lintian "$deb"
}

# check_rpm RPM ARCHITECTURE: the RPM is labelled with RPM's name for the
# architecture, holds both programs built for it, marks its licence as one,
# requires no library, and rpmlint finds no error.
check_rpm() {
    local rpm=$1 architecture=$2
    [ -f "$rpm" ] || package_check_failed "$rpm was not made"
    local labelled
    labelled=$(rpm -qp --queryformat '%{ARCH}' "$rpm")
    [ "$labelled" = "${rpm_architecture[$architecture]}" ] ||
        package_check_failed "$rpm is labelled $labelled"
    [ "$(rpm -qp --queryformat '%{LICENSE}' "$rpm")" = MIT ] ||
        package_check_failed "$rpm's licence is not MIT"
    [ "$(rpm -qLp "$rpm")" = /usr/share/doc/ranks/LICENSE ] ||
        package_check_failed "$rpm does not mark LICENSE as its licence"
    local libraries
    libraries=$(rpm -qp --requires "$rpm" | grep -v "^rpmlib(" || true)
    [ -z "$libraries" ] || package_check_failed "$rpm requires $libraries"

    local unpacked
    unpacked=$(mktemp -d)
    rpm2cpio "$rpm" | (cd "$unpacked" && cpio -id --quiet)
    check_programs_built_for "$unpacked/usr/bin" "$architecture"
    rm -rf "$unpacked"

    check_rpmlint packaging/rpmlintrc "$rpm"
}

# check_tar_gz TGZ ARCHITECTURE: the .tar.gz holds both programs built for
# the architecture, and not the lintian override, which is Debian's alone.
check_tar_gz() {
    local tar_gz=$1 architecture=$2
    [ -f "$tar_gz" ] || package_check_failed "$tar_gz was not made"
    local members
    members=$(tar -tzf "$tar_gz")
    ! grep -q "/lintian/" <<<"$members" || package_check_failed "$tar_gz holds Debian's lintian override"
    local unpacked
    unpacked=$(mktemp -d)
    tar -xzf "$tar_gz" -C "$unpacked"
    check_programs_built_for "$unpacked/$(basename "$tar_gz" .tar.gz)/bin" "$architecture"
    rm -rf "$unpacked"
}

# check_packages BUILD_FOLDER ARCHITECTURE: the build made the .deb, the RPM
# and the .tar.gz for the architecture, each named by it, and each passes its
# checks above.
check_packages() {
    local build=$1 architecture=$2
    require_architecture "$architecture"
    local version rpm_name=${rpm_architecture[$architecture]}
    version=$(project_version "$build")
    check_deb "$build/ranks_${version}_$architecture.deb" "$architecture"
    check_rpm "$build/ranks-$version-1.$rpm_name.rpm" "$architecture"
    check_tar_gz "$build/ranks-$version-Linux-$rpm_name.tar.gz" "$architecture"
}

# check_lintian FILE: lintian finds nothing in the .deb, or in the .changes
# and all it names, pedantic tags included.
check_lintian() {
    # lintian runs as root too, but says it would rather not.
    local findings status=0
    findings=$(lintian --pedantic --display-info --display-experimental \
        --fail-on error,warning,info,pedantic "$1" 2>&1) || status=$?
    findings=$(grep -v "^running with root privileges is not recommended!$" <<<"$findings" || true)
    [ "$status" -eq 0 ] && [ -z "$findings" ] ||
        package_check_failed "lintian on $1 (status $status): $findings"
}

# check_rpmlint RPMLINTRC RPM...: rpmlint finds no error in the RPMs.
check_rpmlint() {
    local rpmlintrc=$1
    shift
    local output
    output=$(rpmlint -c packaging/rpmlint.toml -r "$rpmlintrc" "$@" 2>&1) ||
        package_check_failed "rpmlint: $output"
    grep -q " 0 errors, " <<<"$output" || package_check_failed "rpmlint: $output"
}
