// Console write faults for end-to-end tests, made in the kernel.
#include "tests/support/console_write_fault.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

unsigned system_call_arch() {
#if defined(__x86_64__)
  return AUDIT_ARCH_X86_64;
#elif defined(__i386__)
  return AUDIT_ARCH_I386;
#elif defined(__aarch64__)
  return AUDIT_ARCH_AARCH64;
#elif defined(__arm__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return AUDIT_ARCH_ARM;
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return AUDIT_ARCH_PPC64LE;
#elif defined(__powerpc64__)
  return AUDIT_ARCH_PPC64;
#elif defined(__powerpc__)
  return AUDIT_ARCH_PPC;
#elif defined(__s390x__)
  return AUDIT_ARCH_S390X;
#elif defined(__riscv) && __riscv_xlen == 64
  return AUDIT_ARCH_RISCV64;
#elif defined(__mips__) && _MIPS_SIM == _ABI64 && defined(__MIPSEL__)
  return AUDIT_ARCH_MIPSEL64;
#elif defined(__mips__) && _MIPS_SIM == _ABI64
  return AUDIT_ARCH_MIPS64;
#elif defined(__mips__) && _MIPS_SIM == _ABIO32 && defined(__MIPSEL__)
  return AUDIT_ARCH_MIPSEL;
#elif defined(__mips__) && _MIPS_SIM == _ABIO32
  return AUDIT_ARCH_MIPS;
#elif defined(__hppa__) && !defined(__LP64__)
  return AUDIT_ARCH_PARISC;
#elif defined(__sh__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return AUDIT_ARCH_SHEL;
#elif defined(__sparc__) && defined(__arch64__)
  return AUDIT_ARCH_SPARC64;
#elif defined(__m68k__)
  return AUDIT_ARCH_M68K;
#elif defined(__alpha__)
  return AUDIT_ARCH_ALPHA;
#elif defined(__loongarch__) && __loongarch_grlen == 64
  return AUDIT_ARCH_LOONGARCH64;
#else
#error "no seccomp architecture known for this machine"
#endif
}

int install_console_write_filter() {
  // write(fd > 2, ...) is handed to the listener; everything else runs. An
  // i386 program makes its own calls on an x86-64 kernel; a program under
  // qemu-user has them made by the emulator as the host's own.
  constexpr unsigned i386_write = 4;
  // The descriptor's low 32 bits: each argument is 64 bits in the
  // kernel's record, in the machine's byte order.
  constexpr unsigned descriptor_word =
      offsetof(seccomp_data, args[0]) +
      (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, system_call_arch(), 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 3, 6),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, i386_write, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, descriptor_word),
      BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, STDERR_FILENO, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{
      static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    return -1;
  }
  return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                  SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter));
}

namespace {

// One byte of data, with room for one descriptor alongside it.
struct DescriptorMessage {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr header{};

  DescriptorMessage() {
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

}  // namespace

bool send_descriptor(int socket, int descriptor) {
  DescriptorMessage message;
  cmsghdr* header = CMSG_FIRSTHDR(&message.header);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
  return sendmsg(socket, &message.header, 0) == 1;
}

int receive_descriptor(int socket) {
  DescriptorMessage message;
  if (recvmsg(socket, &message.header, 0) != 1) {
    return -1;
  }
  cmsghdr* header = CMSG_FIRSTHDR(&message.header);
  if (header == nullptr || header->cmsg_type != SCM_RIGHTS) {
    return -1;
  }
  int descriptor = -1;
  std::memcpy(&descriptor, CMSG_DATA(header), sizeof(int));
  return descriptor;
}

bool answer_console_write(int listener, const ConsoleWriteFault& fault,
                          int& writes_seen) {
  // The kernel's records may be larger than this header's; size them as it
  // says. Asked each time: a guarded static would take a lock whose futex
  // call, in a 32-bit libstdc++, a kernel without the 32-bit time calls
  // lacks.
  seccomp_notif_sizes sizes{};
  syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes);
  std::vector<char> request_space(
      std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
  std::vector<char> response_space(std::max<std::size_t>(
      sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
  auto* request = reinterpret_cast<seccomp_notif*>(request_space.data());
  auto* response = reinterpret_cast<seccomp_notif_resp*>(response_space.data());
  if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, request) != 0) {
    return false;
  }
  response->id = request->id;
  const int index = writes_seen++;
  const bool let_through = fault.kind == ConsoleWriteFault::Kind::interrupt
                               ? index % 2 == 1
                               : index < fault.let_through;
  if (let_through) {
    response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
  } else if (fault.kind == ConsoleWriteFault::Kind::no_progress) {
    response->val = 0;
  } else {
    response->error = -(
        fault.kind == ConsoleWriteFault::Kind::interrupt ? EINTR : fault.error);
  }
  // ENOENT: the child was gone before the answer; nothing more to do.
  return ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, response) == 0 ||
         errno != ENOENT;
}
