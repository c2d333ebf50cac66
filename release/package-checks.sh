# shellcheck shell=bash
# Checks of built packages, shared by the release checks that make them.
# Sourced after release/lib.sh and load_architectures; it defines functions.
# shellcheck disable=SC2154 # the table's arrays, which load_architectures fills

# check_built_for PROGRAM ARCHITECTURE [musl]: `file` sees the program as
# built and linked for the architecture, with the GNU C library or musl, and
# it passes floating-point values as the architecture does, which tells
# armhf programs from armel ones.
check_built_for() {
    local program=$1 architecture=$2 c_library=${3:-glibc}
    require_architecture "$architecture"
    local description expected=${expected_file_description[$architecture]}
    [ "$c_library" != musl ] || expected=${expected_musl_file_description[$architecture]}
    [ -n "$expected" ] || fail "$architecture has no musl"
    description=$(file -b "$program")
    grep -Eq "^$expected" <<<"$description" ||
        fail "$program is not built for $architecture with $c_library: $description"
    local attributes vfp_args
    attributes=$(readelf -A "$program")
    vfp_args=$(sed -n 's/^ *Tag_ABI_VFP_args: //p' <<<"$attributes")
    [ "$vfp_args" = "${expected_vfp_args[$architecture]}" ] ||
        fail "$program passes floating point in ${vfp_args:-the default way}," \
            "not as $architecture does"
}

# check_programs_built_for FOLDER ARCHITECTURE [musl]: both programs stand
# in the folder, built for the architecture, and write the Report of
# examples/numbers.txt.
check_programs_built_for() {
    local program
    for program in ranksort rankscan; do
        [ -f "$1/$program" ] || fail "$1 holds no $program"
        check_built_for "$1/$program" "$2" "${3:-}"
        check_report_of_numbers "$1/$program" "$2"
    done
}

# check_report_of_numbers PROGRAM ARCHITECTURE: the program, run natively or
# under the architecture's qemu-user, writes the Report of
# examples/numbers.txt, which both programs give alike.
check_report_of_numbers() {
    local report
    report=$(run_built "$1" "$2" <examples/numbers.txt) || fail "$1 failed on examples/numbers.txt"
    [ "$report" = $'99\n17\n8' ] || fail "$1 wrote, of examples/numbers.txt: $report"
}

# run_built PROGRAM ARCHITECTURE: runs the program, natively or under the
# architecture's qemu-user.
run_built() {
    local host
    host=$(host_architecture)
    if [ "$2" = "$host" ]; then
        "$1"
    else
        "${qemu_program[$2]}" "$1"
    fi
}

# check_hardening PROGRAM ARCHITECTURE [glibc|musl]: the hardening that a
# linked, unstripped program shows, seen by the architecture's own objdump:
# full RELRO, which the GNU C library's start makes read-only and the musl
# programs make so themselves (tests/musl_probes/relro_write.cpp holds
# that), the stack protector's call and (on x86) the branch protection's
# marks in main; and with glibc, checked output calls, which musl has none
# of.
check_hardening() {
    local program=$1 architecture=$2 c_library=${3:-glibc}
    # (Each output is taken whole first: grep -q stops reading early, and
    # pipefail would count the writer's SIGPIPE as a failure.)
    local segments dynamic symbols main_code branch_mark
    segments=$(readelf -lW "$program")
    grep -q " GNU_RELRO " <<<"$segments" || fail "$program has no RELRO"
    dynamic=$(readelf -dW "$program")
    grep -q "(FLAGS) .*BIND_NOW" <<<"$dynamic" || fail "$program is not BIND_NOW"
    if [ "$c_library" = glibc ]; then
        symbols=$(nm "$program")
        grep -q " T __fprintf_chk$" <<<"$symbols" || fail "$program has no fortified fprintf"
    fi
    local objdump=objdump host triplet
    host=$(host_architecture)
    if [ "$architecture" != "$host" ]; then
        triplet=$(gnu_triplet "$architecture")
        objdump="$triplet-objdump"
    fi
    main_code=$("$objdump" -d --disassemble=main "$program")
    grep -q "<__stack_chk_fail>" <<<"$main_code" || fail "$program: main has no stack protector"
    case $architecture in
    amd64) branch_mark=endbr64 ;;
    i386) branch_mark=endbr32 ;;
    *) branch_mark="" ;;
    esac
    [ -z "$branch_mark" ] || grep -q "$branch_mark" <<<"$main_code" ||
        fail "$program: main has no branch protection"
}

# check_deb DEB ARCHITECTURE [musl]: the package is labelled for the architecture,
# holds both programs built for it, the manual page under both names and the documents,
# depends on nothing, and lintian finds nothing, pedantic tags included.
check_deb() {
    local deb=$1 architecture=$2
    [ -f "$deb" ] || fail "$deb was not made"
    local labelled
    labelled=$(dpkg-deb -f "$deb" Architecture)
    [ "$labelled" = "$architecture" ] || fail "$deb is labelled $labelled"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    [ -z "$depends" ] || fail "$deb has dependencies"

    local contents
    contents=$(dpkg-deb -c "$deb")
    local path
    for path in usr/bin/ranksort usr/bin/rankscan usr/share/man/man1/ranksort.1.gz \
        usr/share/man/man1/rankscan.1.gz usr/share/doc/ranks/copyright \
        usr/share/doc/ranks/changelog.gz usr/share/lintian/overrides/ranks; do
        # A manual page's other name is a link: "PATH -> TARGET".
        grep -Eq " \./$path( -> [^ ]+)?\$" <<<"$contents" || fail "$deb lacks $path"
    done

    check_programs_in "$deb" "$architecture" unpack_deb usr/bin "${3:-}"
    check_lintian "$deb"
}

# check_programs_in PACKAGE ARCHITECTURE UNPACK FOLDER [musl]: UNPACK
# PACKAGE INTO puts the package's files into a fresh folder INTO, whose
# FOLDER then holds both programs built for the architecture.
check_programs_in() {
    local package=$1 architecture=$2 unpack=$3 folder=$4 unpacked
    unpacked=$(mktemp -d)
    "$unpack" "$package" "$unpacked"
    check_programs_built_for "$unpacked/$folder" "$architecture" "${5:-}"
    rm -rf "$unpacked"
}

unpack_deb() {
    dpkg-deb -x "$1" "$2"
}

unpack_rpm() {
    rpm2cpio "$1" >"$2.cpio"
    (cd "$2" && cpio -id --quiet <"$2.cpio")
    rm "$2.cpio"
}

unpack_tar_gz() {
    tar -xzf "$1" -C "$2"
}

# check_rpm RPM ARCHITECTURE [musl]: the RPM is labelled with RPM's name for the
# architecture, holds both programs built for it, marks its licence as one,
# requires no library, and rpmlint finds no error.
check_rpm() {
    local rpm=$1 architecture=$2
    [ -f "$rpm" ] || fail "$rpm was not made"
    local labelled
    labelled=$(rpm -qp --queryformat '%{ARCH}' "$rpm")
    [ "$labelled" = "${rpm_architecture[$architecture]}" ] ||
        fail "$rpm is labelled $labelled"
    local licence licence_files
    licence=$(rpm -qp --queryformat '%{LICENSE}' "$rpm")
    [ "$licence" = MIT ] || fail "$rpm's licence is not MIT"
    licence_files=$(rpm -qLp "$rpm")
    [ "$licence_files" = /usr/share/doc/ranks/LICENSE ] ||
        fail "$rpm does not mark LICENSE as its licence"
    local libraries
    libraries=$(rpm -qp --requires "$rpm" | grep -v "^rpmlib(" || true)
    [ -z "$libraries" ] || fail "$rpm requires $libraries"

    check_programs_in "$rpm" "$architecture" unpack_rpm usr/bin "${3:-}"
    check_rpmlint "$rpm"
}

# check_tar_gz TGZ ARCHITECTURE [musl]: the .tar.gz holds both programs
# built for the architecture, the licence, the documents and the manual page
# under both names, and not the lintian override, which is Debian's alone.
check_tar_gz() {
    local tar_gz=$1 architecture=$2 root
    [ -f "$tar_gz" ] || fail "$tar_gz was not made"
    root=$(basename "$tar_gz" .tar.gz)
    local members member
    members=$(tar -tzf "$tar_gz")
    ! grep -q "/lintian/" <<<"$members" || fail "$tar_gz holds Debian's lintian override"
    for member in share/doc/ranks/LICENSE share/doc/ranks/README.md share/doc/ranks/copyright \
        share/doc/ranks/changelog.gz share/man/man1/ranksort.1.gz share/man/man1/rankscan.1.gz; do
        grep -qx "$root/$member" <<<"$members" || fail "$tar_gz does not hold $member"
    done
    check_programs_in "$tar_gz" "$architecture" unpack_tar_gz "$root/bin" "${3:-}"
}

# check_relative_relocations PROGRAM: every relocation of the program names
# no symbol: musl's static start applies the relative ones alone, and
# would leave any other null. (A relocation's info holds its symbol's
# index above its type: above the low 32 bits in a 64-bit program, the low
# 8 in a 32-bit one.)
check_relative_relocations() {
    local relocations symbolic
    relocations=$(readelf -rW "$1")
    symbolic=$(awk '$1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9a-f]+$/ {
            info = $2
            symbol = length(info) == 16 ? substr(info, 1, 8) : substr(info, 1, length(info) - 2)
            if (symbol !~ /^0+$/) print $3, $5
        }' <<<"$relocations")
    [ -z "$symbolic" ] || fail "$1 has relocations that musl's static start leaves undone: $symbolic"
}

# check_musl_build BUILD_FOLDER ARCHITECTURE: the musl build's programs are
# musl's, with none of the C++ runtime in them, carry the hardening that
# musl allows, and write the Report; its .deb, RPM and .tar.gz pass
# check_packages.
check_musl_build() {
    local build=$1 architecture=$2 program
    for program in ranksort rankscan; do
        local built="$build/$program/$program" symbols runtime
        check_built_for "$built" "$architecture" musl
        # musl starts a program in __init_libc, and the GNU C library in
        # __libc_setup_tls; nothing of libstdc++ or libsupc++ is linked.
        symbols=$(nm "$built")
        grep -Eq " [Tt] __init_libc$" <<<"$symbols" || fail "$built is not linked with musl"
        ! grep -Eq " [Tt] __libc_setup_tls$" <<<"$symbols" || fail "$built is linked with the GNU C library"
        runtime=$(grep -E " [TWV] (_ZSt|_ZNSt|_ZN9__gnu_cxx|_ZN10__cxxabiv1|__cxa_|__gxx_)" <<<"$symbols" || true)
        [ -z "$runtime" ] || fail "$built holds parts of the C++ runtime: $runtime"
        check_relative_relocations "$built"
        check_hardening "$built" "$architecture" musl
        check_report_of_numbers "$built" "$architecture"
    done
    check_packages "$build" "$architecture" musl
}

# check_zip ZIP WINE_PREFIX: the Windows .zip holds both programs, 64-bit
# Windows console programs that write the Report of examples/numbers.txt
# under Wine, in the Wine prefix given, the README and the licence, as
# PLATFORMS.md says.
check_zip() {
    local zip=$1 prefix=$2 root unpacked program description report
    [ -f "$zip" ] || fail "$zip was not made"
    root=$(basename "$zip" .zip)
    unpacked=$(mktemp -d)
    unzip -q "$zip" -d "$unpacked"
    for program in ranksort rankscan; do
        local exe="$unpacked/$root/bin/$program.exe"
        [ -f "$exe" ] || fail "$zip does not hold bin/$program.exe"
        description=$(file -b "$exe")
        [[ $description == "PE32+ executable (console) x86-64"* ]] ||
            fail "$program.exe in $zip is no 64-bit Windows console program: $description"
        report=$(WINEDEBUG=-all WINEPREFIX=$prefix /usr/lib/wine/wine64 "$exe" <examples/numbers.txt) ||
            fail "$program.exe failed under Wine"
        [ "$report" = $'99\r\n17\r\n8\r' ] || fail "$program.exe wrote, of examples/numbers.txt: $report"
    done
    for file in README.md LICENSE; do
        [ -f "$unpacked/$root/$file" ] || fail "$zip does not hold $file"
    done
    rm -rf "$unpacked"
}

# cpack_rpm BUILD_FOLDER VERSION ARCHITECTURE: the path of cpack's RPM, whose
# release is 0.static (see release/formats/rpm.cmake).
cpack_rpm() {
    echo "$1/ranks-$2-0.static.${rpm_architecture[$3]}.rpm"
}

# check_packages BUILD_FOLDER ARCHITECTURE [musl]: the build made the .deb,
# the RPM and the .tar.gz for the architecture, each named by it, and each
# passes its checks above, its programs built with the C library named.
check_packages() {
    local build=$1 architecture=$2 c_library=${3:-}
    require_architecture "$architecture"
    local version rpm_name=${rpm_architecture[$architecture]}
    version=$(project_version "$build")
    check_deb "$build/ranks_${version}_$architecture.deb" "$architecture" "$c_library"
    local rpm
    rpm=$(cpack_rpm "$build" "$version" "$architecture")
    check_rpm "$rpm" "$architecture" "$c_library"
    check_tar_gz "$build/ranks-$version-Linux-$rpm_name.tar.gz" "$architecture" "$c_library"
}

# check_lintian FILE: lintian finds nothing in the .deb, or in the .changes
# and all it names, pedantic tags included.
check_lintian() {
    # lintian runs as root too, but says it would rather not.
    local findings status=0
    findings=$(lintian --pedantic --display-info --display-experimental \
        --fail-on error,warning,info,pedantic "$1" 2>&1) || status=$?
    findings=$(grep -v "^running with root privileges is not recommended!$" <<<"$findings" || true)
    if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
        fail "lintian on $1 (status $status): $findings"
    fi
}

# check_rpmlint RPM...: rpmlint finds no error and no warning in the RPMs,
# but for what release/lint/rpmlint.toml filters, each with its reason.
check_rpmlint() {
    local output
    output=$(rpmlint -c release/lint/rpmlint.toml "$@" 2>&1) ||
        fail "rpmlint: $output"
    grep -q " 0 errors, 0 warnings, " <<<"$output" || fail "rpmlint: $output"
}
