// Output folders held for a run: each file call is the one host call it
// needs (seen by the fault seam, so a sweep makes each of them fail), and
// the names the run keeps answer as the general way does.
#include "host/output_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>

#include "host/mem_fs.h"
#include "host/sys_calls.h"

namespace host {
namespace {

TEST(OutputFolders, EachFileCallIsTheHostCallItNeeds) {
    MemFs mem;
    MemFs::Installed installed(mem);
    mem.makeFolders("/data/TKR");
    mem.makeFolders("/data/TKR/SUB.TKR");
    mem.putFile("/data/TKR/OLD.TKR", "old\r\n");
    mem.putFile("/data/TKR/GONE.TKR", "gone\r\n");
    mem.putFile("/data/TKR/PRIOR.PRN", "prior\r\n");
    DosFs dos({{'C', "/data"}});
    OutputFolders out(dos);
    ASSERT_EQ(out.hold("C:\\TKR\\"), 0);
    mem.putFile("/data/TKR/LATE.TKR", "late\r\n");  // behind the run's back
    ASSERT_EQ(sys::UnlinkAt(AT_FDCWD, "/data/TKR/GONE.TKR", 0), 0);

    File file;
    uint64_t size = 99;
    struct Step {
        const char* what;
        std::function<int16_t()> call;
        int16_t code;
        int64_t calls;  // host file calls made (a close is not counted)
    };
    const Step steps[] = {
        {"a name the run knows of is there", [&] { return out.exists("C:\\TKR\\OLD.TKR"); }, 0,
         0},
        {"one it does not know of is not", [&] { return out.exists("C:\\TKR\\NEW.TKR"); },
         dos::kNoMoreFiles, 0},
        {"a new file is one create",
         [&] { return out.open("C:\\TKR\\NEW.TK$", OpenMode::CreateNew, file, &size); }, 0, 1},
        {"its write", [&] { return file.write("new\r\n", 5); }, 0, 1},
        {"its close", [&] { return file.close(); }, 0, 0},
        {"its name, one rename",
         [&] { return out.moveIntoPlace("C:\\TKR\\NEW.TK$", "C:\\TKR\\NEW.TKR", false); }, 0, 1},
        {"a name that is taken is refused at once",
         [&] { return out.moveIntoPlace("C:\\TKR\\NEW.TKR", "C:\\TKR\\OLD.TKR", false); },
         dos::kAccessDenied, 0},
        {"so is a folder",
         [&] { return out.open("C:\\TKR\\SUB.TKR", OpenMode::Append, file, &size); },
         dos::kAccessDenied, 0},
        {"an append is an open and the size of what was opened",
         [&] { return out.open("C:\\TKR\\OLD.TKR", OpenMode::Append, file, &size); }, 0, 2},
        {"a listing is made", [&] { return out.open("C:\\TKR\\NEW.PR$", OpenMode::CreateNew, file); },
         0, 1},
        {"and written", [&] { return file.write("prn\r\n", 5); }, 0, 1},
        {"and closed", [&] { return file.close(); }, 0, 0},
        {"a finished file takes the place of one the run made in one rename",
         [&] { return out.replaceOutput("C:\\TKR\\NEW.PR$", "C:\\TKR\\NEW.TKR"); }, 0, 1},
        {"holding the new bytes, the temporary gone",
         [&] {
             std::string c, t;
             return int16_t(mem.getFile("/data/TKR/NEW.TKR", c) && c == "prn\r\n" &&
                                    !mem.getFile("/data/TKR/NEW.PR$", t)
                                ? 0
                                : 1);
         },
         0, 0},
        {"one from before the run is looked at, then renamed over",
         [&] {
             if (int16_t code = out.open("C:\\TKR\\PRIOR.PR$", OpenMode::CreateNew, file)) {
                 return code;
             }
             file.close();
             return out.replaceOutput("C:\\TKR\\PRIOR.PR$", "C:\\TKR\\PRIOR.PRN");
         },
         0, 3},
        {"a file the run made goes with one call",
         [&] { return out.removeOutput("C:\\TKR\\NEW.TKR"); }, 0, 1},
        {"a name removed behind its back is not appended to",
         [&] { return out.open("C:\\TKR\\GONE.TKR", OpenMode::Append, file); },
         dos::kFileNotFound, -1},
        {"a name made behind the run's back is not taken over",
         [&] { return out.open("C:\\TKR\\LATE.TKR", OpenMode::CreateNew, file); },
         dos::kAccessDenied, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        sys::FaultPlan plan;
        sys::SetFaultPlan(&plan);
        const int16_t code = step.call();
        sys::SetFaultPlan(nullptr);
        EXPECT_EQ(code, step.code);
        if (step.calls >= 0) {
            EXPECT_EQ(plan.calls, step.calls);
        }
    }
    EXPECT_EQ(size, 5u);  // OLD.TKR's
    std::string content;
    EXPECT_FALSE(mem.getFile("/data/TKR/NEW.TKR", content));
    ASSERT_TRUE(mem.getFile("/data/TKR/LATE.TKR", content));
    EXPECT_EQ(content, "late\r\n");
    EXPECT_FALSE(mem.getFile("/data/TKR/GONE.TKR", content));
    EXPECT_EQ(mem.names("/data/TKR"),
              (std::vector<std::string>{"LATE.TKR", "OLD.TKR", "PRIOR.PRN", "SUB.TKR"}));
    ASSERT_TRUE(mem.getFile("/data/TKR/PRIOR.PRN", content));
    EXPECT_EQ(content, "");
}

}  // namespace
}  // namespace host
