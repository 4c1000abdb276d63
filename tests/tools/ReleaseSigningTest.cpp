/*
 * Tests the release signing tools against the fixture release: key generation and loading, a
 * signed build whose Update.ini carries serial, expiry and SHA-256 digests, verification that
 * names each broken signature or digest, and re-signing that changes only the expiry and the
 * signatures. Each test gets a fresh key in the scratch folder. The build helper writes the
 * description and runs publish::build into out, and manifest decrypts the served Update.ini with
 * the deployment's UpdateKey so its entries can be read back.
 */
#include "publish/ReleaseSigning.h"

#include "ReleaseFixture.h"
#include "codec/IniClass.h"
#include "codec/SignedRelease.h"
#include "codec/clsRC4.h"
#include "platform/posix/PosixReleaseCrypto.h"
#include "publish/Publisher.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::HasSubstr;
namespace fs = std::filesystem;

class ReleaseSigningTest : public testing::Test {
protected:
    test::ReleaseFixture fixture;
    // Starts from the built-in deployment and changes only UpdateKey, so manifest can decrypt with
    // a known key.
    Deployment deployment = [] {
        Deployment d = builtInDeployment();
        d.UpdateKey = "signing-test-key";
        return d;
    }();
    std::string problem;
    // Generated into key.pem when the fixture is constructed; fixture is declared earlier in the
    // class, so its scratch folder exists by this point.
    publish::SigningKey key = *publish::SigningKey::generate(fixture.root.path("key.pem"), problem);
    PosixReleaseCrypto crypto;

    // Signed unless `signing` is false.
    publish::BuildResult build(std::uint64_t serial, std::int64_t expires, bool signing = true) {
        fixture.writeDescription();
        publish::BuildOptions options;
        options.releaseFolder = fixture.release;
        options.descriptionFile = fixture.description;
        options.outFolder = fixture.out;
        options.deployment = deployment;
        options.staffPassword = "pw";
        // A null key makes the build unsigned, which ResignRefusesAnUnsignedRoot relies on.
        options.signingKey = signing ? &key : nullptr;
        // The stamp supplies the manifest's Serial and Expires; expires is the number ReadExpires
        // returns for a timestamp.
        options.stamp = {serial, expires};
        return publish::build(options);
    }
    IniClass manifest(const std::string& folder) const {
        IniClass ini;
        ini.CaseSensitive(false);
        // The served Update.ini is RC4-encrypted under UpdateKey; it is decrypted, then parsed
        // case-insensitively so section and key lookups ignore case.
        ini.InputINI(clsRC4().DecryptString(test::readBytes(folder + "/Update.ini"),
                                            deployment.UpdateKey, true),
                     true);
        return ini;
    }
    bool signatureHolds(const std::string& folder) const {
        // Text that ReadSignatureFile cannot read yields nothing and counts as failure; otherwise
        // the signature must verify over that folder's exact Update.ini bytes with the test key.
        const auto signature = ReadSignatureFile(test::readBytes(folder + "/Update.ini.sig"));
        return signature &&
               crypto.verifySignature(key.publicKey(), test::readBytes(folder + "/Update.ini"),
                                      *signature);
    }
};

TEST_F(ReleaseSigningTest, KeyIsPrivatePemAndSignsWhatItsPublicKeyVerifies) {
    const std::string path = fixture.root.path("key.pem");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The private key file must be readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_THAT(test::readBytes(path), HasSubstr("BEGIN PRIVATE KEY"));
    // A second generate on an existing path fails and reports why, instead of overwriting the key.
    EXPECT_FALSE(publish::SigningKey::generate(path, problem)); // never replaced
    EXPECT_THAT(problem, HasSubstr("exists"));

    const auto loaded = publish::SigningKey::load(path, problem);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->publicKey(), key.publicKey());
    // The public key text written for clients must parse back to exactly this one key.
    EXPECT_EQ(ReadReleaseKeys(publish::publicKeyText(key)),
              std::vector<std::string>{key.publicKey()});
    const std::string signature = loaded->sign("the update file");
    // A signature is 64 bytes, and changing a single letter of the message must make verification
    // fail.
    EXPECT_EQ(signature.size(), 64u);
    EXPECT_TRUE(crypto.verifySignature(key.publicKey(), "the update file", signature));
    EXPECT_FALSE(crypto.verifySignature(key.publicKey(), "the update filE", signature));
}

TEST_F(ReleaseSigningTest, SignedBuildCarriesDigestsAndASignatureBesideEveryCopy) {
    const publish::BuildResult result = build(42, *manifest::ReadExpires("2099-01-01T00:00:00Z"));
    ASSERT_TRUE(result.ok()) << result.problems.front();

    const IniClass served = manifest(fixture.out);
    // The Release section records Compressed=false along with the stamp's serial and expiry.
    EXPECT_EQ(served.KeyData("Release", "Compressed"), "false");
    EXPECT_EQ(served.KeyData("Release", "Serial"), "42");
    EXPECT_EQ(served.KeyData("Release", "Expires"), "2099-01-01T00:00:00Z");
    // Help.chm is compressed: one digest of the download, one of the manual itself.
    EXPECT_EQ(served.KeyData("Help.chm", "Sha256"),
              FileSha256Hex(crypto, fixture.out + "/Help.chm.comp"));
    EXPECT_EQ(served.KeyData("Help.chm", "InstalledSha256"),
              FileSha256Hex(crypto, fixture.release + "/Help.chm"));
    // rsmap is compressed, so its InstalledSha256 must be the digest of the dated file in the
    // release folder.
    EXPECT_EQ(served.KeyData("rsmap", "InstalledSha256"),
              FileSha256Hex(crypto, fixture.release + "/Data/rsmap-20261212.png"));

    // The root, mirrors 1 and 4, and the staff copy under client/beta are sampled; each must carry
    // its own valid signature.
    for (const char* copy : {"", "/mirror1", "/mirror4", "/client/beta"})
        EXPECT_TRUE(signatureHolds(fixture.out + copy)) << copy;
    const std::string signatureText = test::readBytes(fixture.out + "/Update.ini.sig");
    // The signature file is a single line with no line ending.
    EXPECT_EQ(signatureText.find_first_of("\r\n"), std::string::npos);

    EXPECT_TRUE(publish::verify(fixture.out, deployment, {key.publicKey()}).ok());
}

TEST_F(ReleaseSigningTest, VerifyNamesEveryBrokenSignatureAndDigest) {
    ASSERT_TRUE(build(7, *manifest::ReadExpires("2099-01-01T00:00:00Z")).ok());
    const auto other = publish::SigningKey::generate(fixture.root.path("other.pem"), problem);
    // Verifying against an unrelated key must flag every .sig file.
    const auto wrongKey = publish::verify(fixture.out, deployment, {other->publicKey()});
    EXPECT_EQ(std::count_if(wrongKey.problems.begin(), wrongKey.problems.end(),
                            [](const std::string& p) { return p.find(".sig") != p.npos; }),
              6); // root, four mirrors, staff
    // Either key of a rotation will do.
    EXPECT_TRUE(
        publish::verify(fixture.out, deployment, {other->publicKey(), key.publicKey()}).ok());

    // Appending a line to the published Settings.ini changes its digest, and deleting one mirror's
    // signature is reported by path; a single verify run must report both.
    test::writeBytes(fixture.out + "/Settings.ini", "[Version]\r\nVersion = 3.2\r\n#\r\n");
    fs::remove(fixture.out + "/mirror2/Update.ini.sig");
    const auto broken = publish::verify(fixture.out, deployment, {key.publicKey()});
    EXPECT_THAT(broken.problems,
                testing::Contains(HasSubstr("[Settings.ini]: the download does not match")));
    EXPECT_THAT(broken.problems, testing::Contains(HasSubstr("mirror2/Update.ini.sig is missing")));
}

TEST_F(ReleaseSigningTest, ResignRenewsExpiresAndSignaturesOnly) {
    // An expiry in the past, which verify must report as expired before resign renews it.
    ASSERT_TRUE(build(9, *manifest::ReadExpires("2001-01-01T00:00:00Z")).ok());
    const auto expired = publish::verify(fixture.out, deployment, {key.publicKey()});
    EXPECT_THAT(expired.problems, testing::Contains(HasSubstr("expired")));
    const IniClass before = manifest(fixture.out);

    EXPECT_TRUE(publish::resign(fixture.out, deployment, key,
                                *manifest::ReadExpires("2098-05-06T07:08:09Z"))
                    .empty());
    const IniClass after = manifest(fixture.out);
    EXPECT_EQ(after.KeyData("Release", "Expires"), "2098-05-06T07:08:09Z");
    EXPECT_EQ(after.KeyData("Release", "Serial"), "9");
    // Every section except Release must match key for key, so resign leaves the digests untouched.
    for (const std::string& name : before.SectionNames()) {
        if (name == "Release")
            continue;
        for (const std::string& entry : before.GetSection(name))
            EXPECT_EQ(after.KeyData(name, entry), before.KeyData(name, entry)) << name;
    }
    // Each sampled copy must be signed again and byte-identical to the root Update.ini.
    for (const char* copy : {"", "/mirror3", "/client/beta"}) {
        EXPECT_TRUE(signatureHolds(fixture.out + copy)) << copy;
        EXPECT_EQ(test::readBytes(fixture.out + copy + "/Update.ini"),
                  test::readBytes(fixture.out + "/Update.ini"));
    }
    EXPECT_TRUE(publish::verify(fixture.out, deployment, {key.publicKey()}).ok());
}

TEST_F(ReleaseSigningTest, ResignRefusesAnUnsignedRoot) {
    // Serial 0, expiry 0 and no key produce an unsigned build.
    ASSERT_TRUE(build(0, 0, false).ok());
    const std::string unsignedFile = test::readBytes(fixture.out + "/Update.ini");
    // For an unsigned root, resign returns exactly one problem and writes nothing: Update.ini is
    // unchanged and no .sig is created.
    const auto problems = publish::resign(fixture.out, deployment, key, 0);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems.front(), HasSubstr("not a signed release"));
    EXPECT_EQ(test::readBytes(fixture.out + "/Update.ini"), unsignedFile);
    EXPECT_FALSE(fs::exists(fixture.out + "/Update.ini.sig"));
}

} // namespace
} // namespace velmarin
