// SHA-256 (FIPS 180-4) of a byte string, as lower-case hex, for comparing
// extracted members with the SHA-256 sums of the manifests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lzhtest {

std::string Sha256Hex(const std::vector<uint8_t>& data);

}  // namespace lzhtest
