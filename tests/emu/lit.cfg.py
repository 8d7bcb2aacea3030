# lit configuration of the emu dialect's .mlir tests.
import os

import lit.formats

config.name = "emu"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".mlir"]
config.excludes = ["Inputs"]
config.test_source_root = config.emu_test_source_dir
config.test_exec_root = config.emu_test_binary_dir
config.substitutions.append(("%emu-opt", config.emu_opt))
config.substitutions.append(("%FileCheck", config.filecheck))
# LLVM's "not" inverts an exit status; it stands beside FileCheck.
config.substitutions.append(
    ("%not", os.path.join(os.path.dirname(config.filecheck), "not")))
config.substitutions.append(("%python", config.python))
# lit passes the sanitizers' options on but for ThreadSanitizer's.
if "TSAN_OPTIONS" in os.environ:
    config.environment["TSAN_OPTIONS"] = os.environ["TSAN_OPTIONS"]
