#pragma once

#include "platform/ReleaseCrypto.h"

namespace velmarin {

// ReleaseCrypto over CNG (bcrypt.dll), which every supported Windows ships.
class Win32ReleaseCrypto : public ReleaseCrypto {
public:
    std::unique_ptr<Sha256> newSha256() const override;
    bool verifySignature(std::string_view publicKey, std::string_view message,
                         std::string_view signature) const override;
};

} // namespace velmarin
