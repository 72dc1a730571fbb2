#include "file_jobs.h"

#include "byte_streams.h"
#include "command_line.h"
#include "file_messages.h"
#include "folders.h"
#include "signals.h"

#include <set>

namespace platform {

namespace {

std::string fileNameOf(const std::string &path)
{
    std::string_view name(path);
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    const std::size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string inFolder(const std::string &folder, const std::string &name)
{
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

} // namespace

std::vector<FileJob> planFileJobs(std::vector<std::string> inputs, const std::optional<std::string> &output,
                                  const std::function<std::string(std::string_view)> &outputName)
{
    if (inputs.empty())
        inputs.push_back("-");
    std::size_t standardInputs = 0;
    for (const std::string &input : inputs)
        standardInputs += input == "-" ? 1 : 0;
    if (standardInputs > 1)
        throw UsageError("standard input ('-') can be read only once");

    std::vector<FileJob> jobs;
    if (!output || *output == "-") {
        for (std::string &input : inputs)
            jobs.push_back({std::move(input), std::nullopt});
        return jobs;
    }
    if (!isFolder(*output)) {
        if (inputs.size() > 1)
            throw UsageError("with several inputs, -o must name a folder, and '" + printable(*output) + "' is none");
        jobs.push_back({std::move(inputs.front()), *output});
        return jobs;
    }
    std::set<std::string> outputs;
    for (std::string &input : inputs) {
        if (input == "-")
            throw UsageError("standard input has no name to give its result in the folder '" + printable(*output) +
                             "'");
        std::string path = inFolder(*output, outputName(fileNameOf(input)));
        if (!outputs.insert(path).second)
            throw UsageError("two inputs would both be written to '" + printable(path) + "'");
        jobs.push_back({std::move(input), std::move(path)});
    }
    return jobs;
}

void refuseKeyAndTextOnStandardInput(const std::optional<std::string> &keyFile, const std::vector<FileJob> &jobs,
                                     std::string_view key)
{
    if (!keyFile || !isStandardInput(*keyFile))
        return;
    for (const FileJob &job : jobs) {
        if (isStandardInput(job.input))
            throw UsageError("standard input cannot hold both the " + std::string(key) + " and the text");
    }
}

void runFileJobs(const std::vector<FileJob> &jobs, bool replace, ByteSink &standardOutput, Diagnostics &diagnostics,
                 const FileWork &work)
{
    for (const FileJob &job : jobs) {
        const std::string inputName = inputLabel(job.input);
        const std::string outputName = job.output ? printable(*job.output) : std::string("standard output");
        try {
            InputStream input(job.input);
            const std::optional<FileIdentity> outputFile =
                job.output ? regularFileAt(*job.output) : StandardOutput::identity();
            if (outputFile && outputFile == input.identity()) {
                diagnostics.error(outputName + " is the input " + inputName + " itself; nothing written");
                continue;
            }
            if (!job.output) {
                work(input, standardOutput, inputName);
                continue;
            }
            FileOutput output(*job.output,
                              replace ? SafeFileWriter::Existing::Replace : SafeFileWriter::Existing::Keep);
            const TemporaryFileWatch watch(output.temporaryPath());
            if (work(input, output, inputName))
                output.commit();
        } catch (const FileError &error) {
            const bool reading =
                error.kind() == FileError::Kind::CannotOpen || error.kind() == FileError::Kind::ReadFailed;
            diagnostics.error(fileErrorMessage(error, reading ? inputName : outputName));
        }
    }
}

} // namespace platform
