/*
 * Runs the shared ReleaseCrypto contract suite against the POSIX adapter.
 */
#include "platform/posix/PosixReleaseCrypto.h"

#include "platform/ReleaseCryptoContract.h"

namespace velmarin::test {

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, ReleaseCryptoContract, PosixReleaseCrypto);

} // namespace velmarin::test
