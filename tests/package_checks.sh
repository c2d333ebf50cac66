# Checks of a built Debian package, shared by the install test and the cross
# builds. Sourced; it defines functions only.

# The `file` description of a program built for each Debian architecture.
declare -A expected_file_description=(
    [amd64]="ELF 64-bit LSB pie executable, x86-64, .*static-pie linked"
    [arm64]="ELF 64-bit LSB pie executable, ARM aarch64, .*static-pie linked"
    [armhf]="ELF 32-bit LSB executable, ARM, EABI5 .*statically linked"
    [i386]="ELF 32-bit LSB pie executable, Intel 80386, .*static-pie linked"
    [s390x]="ELF 64-bit MSB executable, IBM S/390, .*statically linked"
)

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
# linked for the architecture.
check_built_for() {
    local program=$1 architecture=$2
    local description
    description=$(file -b "$program")
    grep -Eq "^${expected_file_description[$architecture]}" <<<"$description" ||
        package_check_failed "$program is $description"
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
    local program
    for program in ranksort rankscan; do
        check_built_for "$unpacked/usr/bin/$program" "$architecture"
    done
    rm -rf "$unpacked"

    check_lintian "$deb"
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
