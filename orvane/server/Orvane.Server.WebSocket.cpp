/*
 * Implements the server's WebSocket layer: the handshake accept value, encoding of unmasked server
 * frames, reading of masked client frames through a caller-supplied exact-read callback, and UTF-8
 * validation. TWebSocketIOHandlerHelper ties these to one connection. ReadBytes reads a frame with
 * ReadWebSocketFrame, answers close and ping frames itself and hands back only final text
 * payloads. Any protocol or length error sends a close frame with the error's code and
 * disconnects. ReadString adds the UTF-8 check on top of ReadBytes, and writes go out as single
 * final text frames.
 */
#include "orvane/server/Orvane.Server.WebSocket.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>

#include "platform/core/Log.h"

namespace orvane {

namespace {

const char* const kLogArea = "orvane";

}  // namespace

std::string WebSocketAcceptKey(std::string_view AKey) {
  // The accept value is the Base64 of the SHA-1 of the client key followed by the fixed GUID that
  // RFC 6455 defines.
  std::string text = std::string(AKey) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // Base64 of the 20-byte digest takes 4*((20+2)/3) = 28 characters; the extra byte holds the
  // terminating NUL that EVP_EncodeBlock writes, and n (28) leaves it out of the result.
  unsigned char out[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

std::string EncodeWebSocketFrame(std::string_view APayload, uint8_t AFirstByte) {
  std::string f;
  // The header is at most 10 bytes: the first byte, a length byte and up to 8 extended length
  // bytes.
  f.reserve(APayload.size() + 10);
  f.push_back(static_cast<char>(AFirstByte));
  uint64_t len = APayload.size();
  // Lengths up to 125 fit in the length byte itself. Up to 65535 they are 126 plus 2 big-endian
  // bytes (200 bytes: 0x7E 0x00 0xC8), and beyond that 127 plus 8 big-endian bytes. The mask bit
  // is never set.
  if (len <= 125) {
    f.push_back(static_cast<char>(len));
  } else if (len <= 65535) {
    f.push_back(static_cast<char>(126));
    f.push_back(static_cast<char>((len >> 8) & 0xFF));
    f.push_back(static_cast<char>(len & 0xFF));
  } else {
    f.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8)
      f.push_back(static_cast<char>((len >> shift) & 0xFF));
  }
  f.append(APayload);
  return f;
}

TWebSocketFrame ReadWebSocketFrame(const std::function<void(char*, size_t)>& AReadExact,
                                   uint64_t AMaxLength) {
  TWebSocketFrame frame;
  unsigned char head[2];
  AReadExact(reinterpret_cast<char*>(head), 2);
  frame.FirstByte = head[0];
  // Client frames must set the mask bit; a frame without it is a protocol error, close code 1002.
  if ((head[1] & 0x80) == 0) throw EWebSocketFrameError("Quadro WebSocket sem máscara", 1002);
  uint64_t len = head[1] & 0x7F;
  if (len == 126) {
    unsigned char ext[2];
    AReadExact(reinterpret_cast<char*>(ext), 2);
    len = (static_cast<uint64_t>(ext[0]) << 8) | ext[1];
  } else if (len == 127) {
    unsigned char ext[8];
    AReadExact(reinterpret_cast<char*>(ext), 8);
    len = 0;
    for (unsigned char b : ext) len = (len << 8) | b;
  }
  // Control opcodes (0x8 and up) must be final and carry at most 125 bytes.
  if (frame.Opcode() >= 0x8 && (len > 125 || !frame.Final()))
    throw EWebSocketFrameError("Quadro de controle WebSocket inválido", 1002);
  // Checked once the extended length is known but before the mask or any payload byte is read;
  // 1009 is the close code for a message too big.
  if (len > AMaxLength)
    throw EWebSocketFrameError(
        "Quadro WebSocket de " + std::to_string(len) + " bytes excede o limite", 1009);
  unsigned char mask[4];
  AReadExact(reinterpret_cast<char*>(mask), 4);
  // The payload grows as its bytes arrive, so a declared length costs no
  // memory until it is actually sent.
  constexpr size_t kStep = 64 * 1024;
  const size_t total = static_cast<size_t>(len);
  while (frame.Payload.size() < total) {
    size_t at = frame.Payload.size();
    size_t n = std::min(kStep, total - at);
    frame.Payload.resize(at + n);
    AReadExact(frame.Payload.data() + at, n);
  }
  // Unmasking: each byte is XORed with the mask byte at its position modulo 4.
  for (size_t i = 0; i < frame.Payload.size(); ++i) frame.Payload[i] ^= mask[i & 3];
  return frame;
}

bool IsValidUTF8(std::string_view AText) {
  size_t i = 0, n = AText.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(AText[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A lead byte whose continuation bytes would run past the end makes the text invalid.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(AText[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80 for a 2-byte form), code points past
    // U+10FFFF and UTF-16 surrogates.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

void TWebSocketIOHandlerHelper::SendClose(uint16_t ACode) {
  std::string payload;
  payload.push_back(static_cast<char>(ACode >> 8));
  payload.push_back(static_cast<char>(ACode & 0xFF));
  try {
    FIO.Write(EncodeWebSocketFrame(payload, 0x88));
  } catch (...) {
    // The connection is being closed for its fault: a close frame it cannot take changes nothing.
  }
}

std::string TWebSocketIOHandlerHelper::ReadBytes() {
  try {
    TWebSocketFrame frame = ReadWebSocketFrame(
        [this](char* ABuffer, size_t ACount) { FIO.ReadBytes(ABuffer, ACount); }, FMaxFrameLength);
    // Only an exact 0x81 (final text, no reserved bits) is a message. A non-final text frame, or
    // one with reserved bits set, falls to the switch and is skipped.
    if (frame.FirstByte == 0x81) return frame.Payload;
    switch (frame.Opcode()) {
      case 0x8: {  // close: answer with the peer's code and end the connection
        // Echoes the first two payload bytes, the status code; an empty close payload is echoed
        // empty.
        std::string code = frame.Payload.substr(0, 2);
        try {
          FIO.Write(EncodeWebSocketFrame(code, 0x88));
        } catch (...) {
          // The peer asked to close: it is closed below whether or not it hears back.
        }
        FIO.Disconnect();
        break;
      }
      case 0x9:  // ping
        try {
          FIO.Write(EncodeWebSocketFrame(frame.Payload, 0x8A));
        } catch (...) {
          // A pong that cannot be written: the next read finds the connection gone.
        }
        break;
      default:  // pong, binary, continuation, fragments: skipped whole
        break;
    }
    return "";
  } catch (const EWebSocketFrameError& e) {
    core::LogWarning(kLogArea, std::string("quadro WebSocket recusado: ") + e.what());
    SendClose(e.CloseCode);
    FIO.Disconnect();
    return "";
  } catch (const net::EConnClosedGracefully&) {
    return "";
  } catch (const std::exception& e) {
    core::LogInfo(kLogArea, std::string("falha ao ler quadro WebSocket: ") + e.what());
    FIO.Disconnect();
    return "";
  }
}

std::string TWebSocketIOHandlerHelper::ReadString() {
  std::string s = ReadBytes();
  // An empty result from ReadBytes passes, since the empty string is valid UTF-8.
  if (!IsValidUTF8(s)) {
    core::LogWarning(kLogArea, "mensagem WebSocket com UTF-8 inválido ignorada");
    return "";
  }
  return s;
}

void TWebSocketIOHandlerHelper::WriteBytes(std::string_view APayload) {
  try {
    FIO.Write(EncodeWebSocketFrame(APayload));
  } catch (...) {
    // A failed write drops the connection; its page reconnects and is redrawn.
  }
}

}  // namespace orvane
