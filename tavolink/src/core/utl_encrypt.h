#pragma once
// Password digest of the session log-in: an MD5-based keyed hash folded to 8
// characters from 0-9, A-Z, a-z. Log tag "Encrypt".

constexpr int UTL_DIGEST_CHARS = 8;

// Hashes MD5(A | B | MD5(input) [| C | MD5(key) | D | MD5(version as lower-case
// hex)] | E), labels A..E being fixed protocol constants, and writes the folded
// 8 characters to the start of `out`, which is cleared over `out_size` first.
// Returns 0, or -1 for a missing or empty input ("invalid password %s") or an
// output missing or shorter than 8 bytes ("invalid output %p, %d").
int utl_encrypt_pwd(const char *input, const char *key, int version, char *out, int out_size);

// Frees what the digest made OpenSSL keep for the calling thread. A session
// thread calls it before it reports its end: once the library's clean-up
// has seen every session end, the process may exit, and OpenSSL's own exit
// clean-up then no longer frees the state of threads still on their way out.
void utl_encrypt_thread_end();
