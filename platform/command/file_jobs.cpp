#include "platform/command/file_jobs.h"

#include "platform/command/byte_streams.h"
#include "platform/command/command_line.h"
#include "platform/command/file_messages.h"
#include "platform/command/folders.h"
#include "platform/command/signals.h"

#include <algorithm>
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

std::string resultName(std::string_view inputName, const ResultNames &names)
{
    const std::string_view extension = names.extension;
    switch (names.change) {
    case ResultNames::Change::None:
        break;
    case ResultNames::Change::Add:
        return std::string(inputName) + std::string(extension);
    case ResultNames::Change::TakeOff:
        if (inputName.size() > extension.size()) {
            std::string ending(inputName.substr(inputName.size() - extension.size()));
            for (char &c : ending)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (ending == extension)
                return std::string(inputName.substr(0, inputName.size() - extension.size()));
        }
        break;
    }
    return std::string(inputName);
}

} // namespace

std::vector<FileJob> planFileJobs(std::vector<std::string> inputs, const std::optional<std::string> &output,
                                  const ResultNames &names)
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
        std::string path = inFolder(*output, resultName(fileNameOf(input), names));
        if (!outputs.insert(path).second)
            throw UsageError("two inputs would both be written to '" + printable(path) + "'");
        jobs.push_back({std::move(input), std::move(path)});
    }
    return jobs;
}

bool writesStandardOutput(const std::vector<FileJob> &jobs)
{
    return std::any_of(jobs.begin(), jobs.end(), [](const FileJob &job) { return !job.output; });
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

namespace {

std::string outputLabel(const FileJob &job)
{
    return job.output ? printable(*job.output) : std::string("standard output");
}

} // namespace

JobFiles::JobFiles(const FileJob &job, ByteSink &standardOutput)
    : m_label(inputLabel(job.input)), m_input(job.input), m_standardOutput(standardOutput)
{
}

std::unique_ptr<JobFiles> JobFiles::open(const FileJob &job, bool replace, ByteSink &standardOutput,
                                         Diagnostics &diagnostics)
{
    std::unique_ptr<JobFiles> files(new JobFiles(job, standardOutput));
    const std::optional<FileIdentity> outputFile = job.output ? regularFileAt(*job.output) : StandardOutput::identity();
    if (outputFile && outputFile == files->m_input.identity()) {
        diagnostics.error(outputLabel(job) + " is the input " + files->m_label + " itself; nothing written");
        return nullptr;
    }
    if (job.output) {
        files->m_file.emplace(*job.output,
                              replace ? SafeFileWriter::Existing::Replace : SafeFileWriter::Existing::Keep);
        files->m_watch.emplace(files->m_file->temporaryPath());
    }
    return files;
}

void JobFiles::keep()
{
    if (m_file)
        m_file->commit();
}

void reportJobFailure(const FileError &error, const FileJob &job, Diagnostics &diagnostics)
{
    const bool reading = error.kind() == FileError::Kind::CannotOpen || error.kind() == FileError::Kind::ReadFailed;
    diagnostics.error(fileErrorMessage(error, reading ? inputLabel(job.input) : outputLabel(job)));
}

} // namespace platform
