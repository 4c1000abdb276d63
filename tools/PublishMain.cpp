/*
 * Command-line entry point that parses exactly one subcommand (build, keygen, resign, decode or
 * verify) with CLI11, reads the deployment settings, and hands the work to the publish functions.
 * Each branch prints its results to stdout and its problems to stderr through report, whose return
 * value becomes the exit status. The branches are tested in a fixed order, and verify is the one
 * left over at the end. A NumberedError thrown anywhere inside the try block also ends the run
 * with status 1.
 */
#include "codec/NumberedError.h"
#include "codec/SignedRelease.h"
#include "platform/posix/PosixProfileStrings.h"
#include "publish/Publisher.h"
#include "startup/Deployment.h"

#include <iostream>

#include <CLI/CLI.hpp>

using namespace velmarin;

namespace {

// Prints each problem with the tool's name in front and turns the list into an exit status: 0 for
// an empty list and 1 otherwise, so every branch of main can return its result directly.
int report(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems)
        std::cerr << "velmarin-publish: " << problem << "\n";
    return problems.empty() ? 0 : 1;
}

// Wraps one problem in a list of one, so this form always returns 1.
int report(const std::string& problem) {
    return report(std::vector<std::string>{problem});
}

// "--expires" as given, or the default of one year from now.
std::optional<std::int64_t> expiresOption(const CLI::Option* given, const std::string& text) {
    // An Option tests true only once it was given on the command line; otherwise the text is
    // ignored and the default applies. A nullopt from ReadExpires is passed on, so the caller can
    // report the expected format.
    if (!*given)
        return publish::defaultExpires();
    return manifest::ReadExpires(text);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Turns a release folder into the files an update server serves."};
    // Exactly one subcommand is required, which is why the last branch in the try block can run
    // verify without testing for it.
    app.require_subcommand(1);
    app.fallthrough(); // --deployment may stand after the subcommand too
    std::string deploymentFile;
    app.add_option("--deployment", deploymentFile,
                   "[Deployment] INI file with UpdateKey, ChecksumSalt, StaffSalt (the file the "
                   "launcher reads through VELMARIN_DEPLOYMENT); built-in values otherwise")
        ->check(CLI::ExistingFile);

    // The option bindings below fill the build settings directly; the deployment, the staff
    // password and the signing stamp are added after parsing, and only when build was chosen.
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
    // Kept as an Option so that main can tell a missing --staff-password from one given as an
    // empty string.
    CLI::Option* password = build->add_option("--staff-password", staffPassword,
                                              "Writes the staff server's copy with its auth.vmd");
    build->add_option("--staff-folder", options.staffFolder,
                      "Folder below --out for the staff server (default: its address below "
                      "MainServer, else staff)");
    std::string signingKeyFile;
    CLI::Option* signing = build->add_option(
        "--signing-key", signingKeyFile,
        "Private key from keygen: adds Sha256, InstalledSha256, [Release] and Update.ini.sig");
    std::string serialText;
    CLI::Option* serial =
        build->add_option("--serial", serialText,
                          "Release serial, a decimal number that grows with every release "
                          "(default: the time in seconds)");
    std::string expiresText;
    CLI::Option* expires = build->add_option(
        "--expires", expiresText, "Expiry, YYYY-MM-DDTHH:MM:SSZ (default: one year from now)");
    // With needs(), CLI11 refuses --serial or --expires without --signing-key, because only a
    // signed build writes the stamp they set.
    serial->needs(signing);
    expires->needs(signing);

    std::string keyOut;
    CLI::App* keygen = app.add_subcommand(
        "keygen", "Write a new signing key (PEM, mode 0600) and print its public key");
    keygen->add_option("--out", keyOut, "File for the private key (must not exist)")->required();

    std::string resignRoot;
    std::string resignKeyFile;
    std::string resignExpiresText;
    CLI::App* resignCommand =
        app.add_subcommand("resign", "Renew Expires and the signatures of a signed server root");
    resignCommand->add_option("root", resignRoot, "The server root")
        ->required()
        ->check(CLI::ExistingDirectory);
    resignCommand->add_option("--signing-key", resignKeyFile, "The release's private key")
        ->required();
    CLI::Option* resignExpires = resignCommand->add_option(
        "--expires", resignExpiresText, "New expiry, YYYY-MM-DDTHH:MM:SSZ (default: one year)");

    std::string updateFile;
    CLI::App* decode = app.add_subcommand("decode", "Print the manifest of an Update.ini");
    decode->add_option("update-file", updateFile, "The Update.ini")
        ->required()
        ->check(CLI::ExistingFile);

    std::string root;
    CLI::App* verify = app.add_subcommand("verify", "Check a server root");
    verify->add_option("root", root, "The server root")->required()->check(CLI::ExistingDirectory);
    std::string publicKeys;
    verify->add_option("--public-key", publicKeys,
                       "Public key(s) as ReleaseKey takes them: also check the signatures and "
                       "every Sha256 and InstalledSha256");

    // On a parse error or --help, this macro returns from main with CLI11's exit code, so nothing
    // below runs for bad arguments.
    CLI11_PARSE(app, argc, argv);

    try {
        // One deployment is read for every subcommand; keygen never uses it.
        const Deployment deployment = readDeployment(PosixProfileStrings(), deploymentFile);
        if (*keygen) {
            std::string problem;
            // Failure comes back as an empty result with its reason in `problem`, not as an
            // exception.
            const auto key = publish::SigningKey::generate(keyOut, problem);
            if (!key)
                return report(problem);
            // Only the public half is printed; the private key stays in the file named by --out.
            std::cout << publish::publicKeyText(*key) << "\n";
            return 0;
        }
        if (*resignCommand) {
            std::string problem;
            const auto key = publish::SigningKey::load(resignKeyFile, problem);
            if (!key)
                return report(problem);
            const auto until = expiresOption(resignExpires, resignExpiresText);
            if (!until)
                return report("--expires must be YYYY-MM-DDTHH:MM:SSZ");
            const auto problems = publish::resign(resignRoot, deployment, *key, *until);
            if (problems.empty())
                std::cout << resignRoot << ": signed again, expires "
                          << manifest::WriteExpires(*until) << "\n";
            return report(problems);
        }
        // Declared outside the build branch so the loaded key lives until build returns, because
        // options.signingKey only points at it.
        std::optional<publish::SigningKey> signingKey;
        if (*build) {
            options.deployment = deployment;
            if (*password)
                options.staffPassword = staffPassword;
            if (*signing) {
                std::string problem;
                signingKey = publish::SigningKey::load(signingKeyFile, problem);
                if (!signingKey)
                    return report(problem);
                const auto until = expiresOption(expires, expiresText);
                // Without --serial the number comes from defaultSerial, which the help text gives
                // as the time in seconds.
                const auto number =
                    *serial ? manifest::ReadSerial(serialText) : publish::defaultSerial();
                // Both values are checked together, so one message covers either bad format.
                if (!until || !number)
                    return report("--serial must be a decimal number and --expires "
                                  "YYYY-MM-DDTHH:MM:SSZ");
                options.signingKey = &*signingKey;
                options.stamp = {*number, *until};
            }
            // The summary lines are printed even when problems follow, because build can fill both
            // lists in one run.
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
        // Only verify reaches this point. The signatures and digests are checked only when this
        // yields a non-empty key list.
        const auto keys = ReadReleaseKeys(publicKeys);
        if (!keys)
            return report("--public-key must be one or two Base64 public keys, comma-separated");
        const publish::VerifyResult result = publish::verify(root, deployment, *keys);
        if (result.ok())
            std::cout << root << ": " << result.downloadsChecked << " downloads verified\n";
        return report(result.problems);
    } catch (const NumberedError& error) {
        std::cerr << "velmarin-publish: " << error.description() << " (" << error.source() << ")\n";
        return 1;
    }
}
