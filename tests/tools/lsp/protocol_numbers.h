// The numbers the protocols give their error codes and severities, written
// here from the protocols' own text (JSON-RPC 2.0, "Error object"; the
// Language Server Protocol 3.17, "ErrorCodes", "LSPErrorCodes",
// "DiagnosticSeverity", "MessageType") and never taken from the server's
// headers: a server that sent a wrong number would otherwise pass its tests.
#pragma once

namespace ferrovello::test::protocol {

// JSON-RPC 2.0.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
// The Language Server Protocol's own.
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestFailed = -32803;

// DiagnosticSeverity.
inline constexpr int kSeverityError = 1;
inline constexpr int kSeverityWarning = 2;

// MessageType of window/showMessage.
inline constexpr int kMessageInfo = 3;

}  // namespace ferrovello::test::protocol
