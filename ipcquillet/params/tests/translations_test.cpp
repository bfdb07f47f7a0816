// The Chinese catalogue carries the texts of these dialogs and pages under
// the contexts the forms and the code use, the trailing blank included.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <QTreeWidgetItem>

#include "frm_other_settings.h"

// translate() returns the source text when context or text is not found, so a renamed class or an
// edited English string shows up here as a mismatch.
TEST(DialogTranslations, ChineseTextsResolveInTheirContexts)
{
    struct Case {
        const char *context;
        const char *source;
        const char *chinese;
    };
    // Source texts are matched exactly. The gateway conflict entry ends in a blank, and without it
    // the lookup would give back the English text.
    const Case cases[] = {
        {"FrmDevLogin", "PasswordEmpty!", "密码为空！"},
        {"FrmDevLoginClass", "CANCEL", "取消"},
        {"FrmIPAdressClass", "Enable 6 hour", "开启6小时"},
        {"FrmIPAddress", "IP Address and Gateway Conflict! ", "IP地址与网关冲突！"},
        {"FrmOtherSettings", "Lamp", "灯板"},
        {"ParamPage", "Save Success", "保存成功"},
        {"FrmGB28181Class", "SIP User ID", "SIP用户认证ID"},
        {"FrmGB28181", "%1 is opened by another program, please close it!", "%1 被其它程序打开，请关闭！"},
        {"FrmSystemClass", "Note: leave blank to use the app default value", "注：留空表示使用APP默认值"},
        {"FrmAccountClass", "Lock As Default Parameter", "锁定为默认参数"},
        {"FrmSysSettingsClass", "Automatic Check Upgrade", "自动检查升级"},
    };
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/language/zh_CN.qm")));
    // Installed before the dialog below is built, since the tree texts are compared without any
    // later retranslation.
    QCoreApplication::installTranslator(&translator);
    for (const Case &c : cases) {
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), QString::fromUtf8(c.chinese))
            << c.context << " / " << c.source;
    }
    {
        FrmOtherSettings dialog;
        EXPECT_EQ(dialog.items().at(OTHER_CMD_SET_QWT)->text(0), QStringLiteral("全网通"));
    }
    // Tests that run later in the same process compare English texts, so the catalogue must not
    // stay installed.
    QCoreApplication::removeTranslator(&translator);
}
