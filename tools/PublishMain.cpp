#include "codec/NumberedError.h"
#include "platform/posix/PosixProfileStrings.h"
#include "publish/Publisher.h"
#include "startup/Deployment.h"

#include <iostream>

#include <CLI/CLI.hpp>

using namespace velmarin;

namespace {

int report(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems)
        std::cerr << "velmarin-publish: " << problem << "\n";
    return problems.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Turns a release folder into the files an update server serves."};
    app.require_subcommand(1);
    app.fallthrough(); // --deployment may stand after the subcommand too
    std::string deploymentFile;
    app.add_option("--deployment", deploymentFile,
                   "[Deployment] INI file with UpdateKey, ChecksumSalt, StaffSalt (the file the "
                   "launcher reads through VELMARIN_DEPLOYMENT); built-in values otherwise")
        ->check(CLI::ExistingFile);

    publish::BuildOptions options;
    std::string staffPassword;
    CLI::App* build = app.add_subcommand("build", "Write a server root from a release");
    build
        ->add_option("--release", options.releaseFolder, "Release folder, laid out like an install")
        ->required();
    build->add_option("--description", options.descriptionFile, "Release description (INI)")
        ->required();
    build->add_option("--out", options.outFolder, "Server root to write (missing or empty)")
        ->required();
    build->add_option("--mirror-folder", options.mirrorFolders,
                      "Folder below --out for mirror 1, 2, ... (repeat; default: each mirror's "
                      "address below MainServer, else mirrorN)");
    CLI::Option* password = build->add_option("--staff-password", staffPassword,
                                              "Writes the staff server's copy with its auth.vmd");
    build->add_option("--staff-folder", options.staffFolder,
                      "Folder below --out for the staff server (default: its address below "
                      "MainServer, else staff)");

    std::string updateFile;
    CLI::App* decode = app.add_subcommand("decode", "Print the manifest of an Update.ini");
    decode->add_option("update-file", updateFile, "The Update.ini")
        ->required()
        ->check(CLI::ExistingFile);

    std::string root;
    CLI::App* verify = app.add_subcommand("verify", "Check a server root");
    verify->add_option("root", root, "The server root")->required()->check(CLI::ExistingDirectory);

    CLI11_PARSE(app, argc, argv);

    try {
        const Deployment deployment = readDeployment(PosixProfileStrings(), deploymentFile);
        if (*build) {
            options.deployment = deployment;
            if (*password)
                options.staffPassword = staffPassword;
            const publish::BuildResult result = publish::build(options);
            for (const std::string& line : result.summary)
                std::cout << line << "\n";
            return report(result.problems);
        }
        if (*decode) {
            const publish::DecodeResult result = publish::decode(updateFile, deployment);
            if (result.ok())
                std::cout << result.manifest << "\n";
            return report(result.problems);
        }
        const publish::VerifyResult result = publish::verify(root, deployment);
        if (result.ok())
            std::cout << root << ": " << result.downloadsChecked << " downloads verified\n";
        return report(result.problems);
    } catch (const NumberedError& error) {
        std::cerr << "velmarin-publish: " << error.description() << " (" << error.source() << ")\n";
        return 1;
    }
}
