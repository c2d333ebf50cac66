// The reader's checks for a C library that the GoogleTest programs cannot
// be built against (musl), run from the same plain code as GoogleTest runs
// them: the reader's table, read by read, through a C stream of that
// library and through each kind of descriptor; a failed read at every byte;
// and the table's inputs against that library's fscanf("%d").
//
//   plain_reader_check
//
// Writes each check that fails and a count of both; exits 1 on a failure,
// or where no check ran.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "descriptor_sources.hpp"
#include "posix_reader_checks.hpp"
#include "reader_cases.hpp"
#include "reader_checks.hpp"
#include "scanf_reference.hpp"

namespace {

// Writes each failure with where the runner stood: the input it read
// through, and whether the reader was told its reads.
class PrintedLog final : public CheckLog {
  public:
    const char* input = "";
    bool told_the_reads = false;
    int failures = 0;

  private:
    void failed(std::string_view subject, const char* what, std::size_t read) override {
        ++failures;
        std::printf("FAILED \"%.*s\" (%s%s): %s, read %zu\n", static_cast<int>(subject.size()),
                    subject.data(), input, told_the_reads ? ", told the reads" : "", what, read);
    }
};

void check_the_table(PrintedLog& log) {
    for (const ReaderCase& reader_case : reader_cases()) {
        log.input = "stream";
        log.told_the_reads = false;
        check_reads_from_a_stream(reader_case, log);
        check_what_the_reader_says_it_will_use(reader_case, log);
        for (const bool told_the_reads : {false, true}) {
            for (const TestedKind& row : tested_kinds) {
                log.input = row.name;
                log.told_the_reads = told_the_reads;
                check_reads_from_a_descriptor(reader_case, row.kind, told_the_reads, log);
            }
        }
        if (!scanf_reference::has_number_out_of_range(reader_case.input)) {
            log.input = "against fscanf";
            log.told_the_reads = false;
            check_against_fscanf(reader_case.input, reader_case.name, log);
        }
    }
}

void check_failures(PrintedLog& log) {
    log.input = "failing stream";
    log.told_the_reads = false;
    for (const std::string_view text : failure_texts) {
        for (std::size_t failure_at = 0; failure_at <= text.size(); ++failure_at) {
            check_stream_failure_at(text, failure_at, log);
        }
    }
}

}  // namespace

int main() {
    PrintedLog log;
    check_the_table(log);
    check_failures(log);
    std::printf("%d checks, %d failed\n", log.checks(), log.failures);
    return log.failures == 0 && log.checks() > 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
