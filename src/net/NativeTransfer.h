#pragma once

// The transfer adapter of the system the program is built for, under one name.

#ifdef _WIN32
#include "net/WinInetTransfer.h"
#else
#include "net/CurlTransfer.h"
#endif

namespace velmarin {

#ifdef _WIN32
using NativeTransfer = WinInetTransfer;
using NativeConnections = WinInetConnections; // kept-alive connections NativeTransfers share
#else
using NativeTransfer = CurlTransfer;
using NativeConnections = CurlConnections; // kept-alive connections NativeTransfers share
#endif

} // namespace velmarin
