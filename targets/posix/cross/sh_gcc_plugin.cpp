// A GCC plugin for the SH build: it turns off GCC's SH pass that merges
// tests of the T bit (sh_treg_combine). In Debian 12's GCC 12 for SH that
// pass takes a value just loaded from memory for a stored, inverted T bit
// and deletes both the load and its test, so that a branch on `*p != 0`
// tests whatever the T bit held before: `while (*p != 0) ++p;` becomes a
// loop that never reads *p. The pass only saves instructions; without it
// the code is what the rest of GCC makes of it.
//
// Built at configure time with the host's compiler against the cross
// compiler's plugin headers (targets/posix/CMakeLists.txt), and loaded with
// -fplugin. It is a tool of the build: nothing of it is in the program.
#include <cstring>

// GCC's plugin headers, which are not held to this project's warnings.
#include "gcc-plugin.h"
#include "plugin-version.h"
#include "tree-pass.h"

int plugin_is_GPL_compatible;

namespace {

void override_gate(void* gate_status, void* /*user_data*/) {
  const char prefix[] = "sh_treg_combine";
  if (current_pass != nullptr && current_pass->name != nullptr &&
      std::strncmp(current_pass->name, prefix, sizeof prefix - 1) == 0) {
    *static_cast<bool*>(gate_status) = false;
  }
}

}  // namespace

int plugin_init(plugin_name_args* info, plugin_gcc_version* version) {
  if (!plugin_default_version_check(version, &gcc_version)) {
    return 1;
  }
  register_callback(info->base_name, PLUGIN_OVERRIDE_GATE, override_gate,
                    nullptr);
  return 0;
}
