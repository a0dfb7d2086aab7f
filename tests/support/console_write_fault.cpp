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

namespace {

// The calls of the machine that the tests run on: a native program's own,
// and those that qemu-user makes for an emulated one.
#if defined(__x86_64__)
constexpr unsigned host_audit_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned host_audit_arch = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
constexpr unsigned host_audit_arch = AUDIT_ARCH_ARM;
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned host_audit_arch = AUDIT_ARCH_PPC64LE;
#elif defined(__s390x__)
constexpr unsigned host_audit_arch = AUDIT_ARCH_S390X;
#elif defined(__riscv) && __riscv_xlen == 64
constexpr unsigned host_audit_arch = AUDIT_ARCH_RISCV64;
#elif defined(__i386__)
constexpr unsigned host_audit_arch = AUDIT_ARCH_I386;
#else
#error "no seccomp architecture known for this host"
#endif

}  // namespace

int install_console_write_filter() {
  // write(fd > 2, ...) is handed to the listener; everything else runs. An
  // i386 program makes its own calls on an x86-64 kernel; a program under
  // qemu-user has them made by the emulator as the host's own.
  constexpr unsigned i386_write = 4;
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, host_audit_arch, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 3, 6),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, i386_write, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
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
  // says, once.
  static const seccomp_notif_sizes sizes = [] {
    seccomp_notif_sizes kernel{};
    syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &kernel);
    return kernel;
  }();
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
