#include "platform/win32/Win32ReleaseCrypto.h"

#include "platform/ReleaseCryptoContract.h"

namespace velmarin::test {

// The same contract as the libcrypto adapter, here over CNG (which Wine runs faithfully).
INSTANTIATE_TYPED_TEST_SUITE_P(Cng, ReleaseCryptoContract, Win32ReleaseCrypto);

} // namespace velmarin::test
