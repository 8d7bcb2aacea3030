# lit configuration of the emu dialect's .mlir tests.
import lit.formats

config.name = "emu"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".mlir"]
config.excludes = ["Inputs"]
config.test_source_root = config.emu_test_source_dir
config.test_exec_root = config.emu_test_binary_dir
config.substitutions.append(("%emu-opt", config.emu_opt))
config.substitutions.append(("%FileCheck", config.filecheck))
config.substitutions.append(("%python", config.python))
