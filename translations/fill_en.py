#!/usr/bin/env python3
"""Fills translations/varnel_en.ts from the table below: the English of each
Chinese window text. Run after `update_translations` has collected new texts;
a text missing from the table is reported and left unfinished."""
import html
import pathlib
import re
import sys

EN = {
    '该值须按 DER 编码（它被签名或散列），而 DER 只允许定长编码；通常是流式编码器在此写出了 BER。':
        'This value must be DER (it is signed or hashed), and DER allows only definite lengths; a streaming encoder usually wrote BER here.',
    '该值须按 DER 编码，而 DER 中的字符串须以基本形式整体写出；分段的构造编码通常来自流式编码器。':
        'This value must be DER, where a string is written whole in the primitive form; a string in constructed pieces usually comes from a streaming encoder.',
    'DER 中 SET 的成员按标签排序（通用类、应用类、上下文类、私有类，再按编号）；编码器未排序。':
        'In DER the components of a SET are sorted by tag (universal, application, context-specific, private, then by number); the encoder did not sort them.',
    'DER 省略等于默认值的成员；写出它会改变编码，其上的签名可能因此无法验证。':
        'DER leaves out a component equal to its default; writing it out changes the encoding, so a signature over it may not verify.',
    'DER 中 SET OF 的元素按编码从小到大排序；编码器未排序，重新编码后可能与签名不再相符。':
        'In DER the elements of a SET OF are sorted by their encodings, smallest first; the encoder did not sort them, so a re-encoding may no longer match a signature.',
    '尚未生效（不到一天后生效）': 'not yet valid (valid in less than a day)',
    '尚未生效（1 天后生效）': 'not yet valid (valid in 1 day)',
    '尚未生效（%1 天后生效）': 'not yet valid (valid in %1 days)',
    '有效（不到一天后过期）': 'valid for less than a day more',
    '有效（还有 1 天）': 'valid for 1 more day',
    '有效（还有 %1 天）': 'valid for %1 more days',
    '已过期（不到一天前）': 'expired less than a day ago',
    '已过期（1 天前）': 'expired 1 day ago',
    '已过期（%1 天前）': 'expired %1 days ago',
    '密钥      :  ': 'Key       :  ',
    '地址      :  ': 'Address   :  ',
    '点分形式  :  ': 'Dotted    :  ',
    '时间      :  ': 'Time      :  ',
    '（本地 %1）': ' (local %1)',
    '有效期    :  ': 'Validity  :  ',
    '指纹      :  ': 'Hashes    :  ',
    '该项超过 %1 MB，未计算': 'not computed: the item is larger than %1 MB',
    '复制 SHA-1 指纹': 'Copy SHA-1 Fingerprint',
    '复制 SHA-256 指纹': 'Copy SHA-256 Fingerprint',
    'DER 要求定长编码，此处为不定长度': 'indefinite length where DER needs a definite one',
    'DER 要求字符串用基本编码，此处为构造编码': 'constructed string where DER needs the primitive form',
    'SET 的成员未按标签顺序排列': 'SET components out of tag order',
    '编码了等于默认值（DEFAULT）的成员': 'component encoded with its DEFAULT value',
    'SET OF 的元素未按编码顺序排列': 'SET OF elements out of order',
    '[查看器] %1（X.690 %2）': '[viewer] %1 (X.690 %2)',
    '等待前面的文件加载完毕：%1': 'Waiting for the files before it to load: %1',
    '正在加载：%1（已用时 %2 秒）': 'Loading: %1 (%2 s so far)',
    '正在加载：%1（%2%，已用时 %3 秒）': 'Loading: %1 (%2%, %3 s so far)',
    '正在加载：%1': 'Loading: %1',
    '无法打开文件 %1：%2': 'Cannot open the file %1: %2',
    '无法打开 %1：不是普通文件（管道、设备或套接字）': 'Cannot open %1: not a regular file (a pipe, device or socket)',
    '无法打开 %1：文件过大（%2 字节，上限为 %3 字节）': 'Cannot open %1: the file is too large (%2 bytes, the limit is %3 bytes)',
    '未识别出 ASN.1 数据：%1（%2）': 'No ASN.1 data recognised: %1 (%2)',
    '内存不足，未能解析：%1': 'Out of memory, not decoded: %1',
    '写入解析结果时磁盘已满，未能解析：%1': 'Disk full while writing the dump, not decoded: %1',
    '无法写入解析结果（%2），未能解析：%1': 'Cannot write the dump (%2), not decoded: %1',
    '已取消载入：%1': 'Loading cancelled: %1',
    '%1：只显示了部分内容（%2）：%3 个错误，%4 个警告': '%1: shown in part (%2): %3 errors, %4 warnings',
    '%1：解析完成，没有错误或警告': '%1: decoded, no errors or warnings',
    '%1：解析完成：%2 个错误，%3 个警告': '%1: decoded: %2 errors, %3 warnings',
    'DER': 'DER',
    'base64': 'base64',
    '十六进制文本': 'hex text',
    '空文件': 'empty file',
    'ASN.1 文件 (*.der *.cer *.crt *.pem *.key *.pub *.csr *.req *.p10 *.crl *.p7b *.p7c *.p7s *.p7m *.p8 *.pk8 *.p12 *.pfx *.spc *.tsq *.tsr *.ber *.b64);;所有文件 (*)': 'ASN.1 files (*.der *.cer *.crt *.pem *.key *.pub *.csr *.req *.p10 *.crl *.p7b *.p7c *.p7s *.p7m *.p8 *.pk8 *.p12 *.pfx *.spc *.tsq *.tsr *.ber *.b64);;All files (*)',
    '从剪贴板打开(&P)': 'Open from Clip&board',
    '把剪贴板中的文本或数据作为新文档打开': "Open the clipboard's text or data as a new document",
    '重新载入(&R)': '&Reload',
    '按当前的“解析封装”设置重新载入活动文档': 'Reload the active document with the current encapsulation setting',
    '未命名 %1': 'Untitled %1',
    '剪贴板中没有文本或数据': 'The clipboard holds no text or data',
    '输入格式  :  ': 'Form      :  ',
    '字段      :  ': 'Field     :  ',
    '命名值    :  ': 'Named     :  ',
    "关于 Varnel": "About Varnel",
    "Varnel 0.1\nASN.1 BER/DER 数据查看器": "Varnel 0.1\nASN.1 BER/DER data viewer",
    "确定": "OK",
    "结构": "Structure",
    "值": "Value",
    "偏移": "Offset",
    "头长度": "Header",
    "数据长度": "Length",
    "右击表头可显示或隐藏列": "Right-click the header to show or hide columns",
    "展开子树": "Expand Subtree",
    "折叠子树": "Collapse Subtree",
    "全部展开": "Expand All",
    "全部折叠": "Collapse All",
    "查找...": "Find...",
    "查找(&F)...": "&Find...",
    "转到偏移(&G)...": "&Go to Offset...",
    "没有可定位的数据": "There is no data to go to",
    "“%1”不是有效的偏移": "\u201c%1\u201d is not a valid offset",
    "偏移 %1 超出数据末尾（共 %2 字节）": "Offset %1 is past the end of the data (%2 bytes)",
    "偏移（十进制，或以 0x 开头的十六进制，0 至 %1）：":
        "Offset (decimal, or hexadecimal starting with 0x, 0 to %1):",
    "转到偏移": "Go to Offset",
    "转到": "Go",
    "取消": "Cancel",
    "无法打开文件：%1": "Cannot open the file: %1",
    "无法创建临时工作文件，未能解析：%1": "Cannot create a temporary working file, not parsed: %1",
    "OID 配置文件有误，解析引擎未输出结果：%1":
        "The OID configuration file is faulty; the parser gave no result: %1",
    "未找到可解析的 ASN.1 数据：%1": "No ASN.1 data found to parse: %1",
    "解析完成，没有错误或警告": "Parsed, no errors or warnings",
    "解析完成：%1 个错误，%2 个警告": "Parsed: %1 errors, %2 warnings",
    "打开(&O)...": "&Open...",
    "打开现有文档": "Open an existing document",
    "打开": "Open",
    "关闭(&C)": "&Close",
    "关闭活动文档": "Close the active document",
    "退出(&X)": "E&xit",
    "退出应用程序": "Quit the application",
    "状态栏(&S)": "&Status Bar",
    "显示或隐藏状态栏": "Show or hide the status bar",
    "层叠(&C)": "&Cascade",
    "以层叠方式排列窗口": "Arrange windows so they overlap",
    "水平平铺(&T)": "&Tile Horizontally",
    "上下排列窗口，互不重叠": "Arrange windows one above another, without overlap",
    "垂直平铺(&V)": "Tile &Vertically",
    "左右排列窗口，互不重叠": "Arrange windows side by side, without overlap",
    "排列图标(&A)": "&Arrange Icons",
    "在窗口底部排列图标": "Arrange icons at the bottom of the window",
    "解析封装": "Decode Encapsulated",
    "解析 BIT/OCTET  STRING 中的封装数据": "Decode data encapsulated in BIT/OCTET STRING",
    "关于 / 捐赠(&A)...": "&About / Donate...",
    "显示程序信息和版本号": "Show program information and version",
    "关于": "About",
    "文件(&F)": "&File",
    "最近的文件": "Recent Files",
    "标准": "Standard",
    "工具栏(&T)": "&Toolbar",
    "显示或隐藏工具栏": "Show or hide the toolbar",
    "视图(&V)": "&View",
    "语言(&L)": "&Language",
    "窗口(&W)": "&Window",
    "帮助(&H)": "&Help",
    "就绪": "Ready",
    "打开此文档": "Open this document",
    "问题": "Problems",
    "问题：无": "Problems: none",
    "问题：%1 个错误，%2 个警告": "Problems: %1 errors, %2 warnings",
    "该项过大，无法复制到剪贴板，请另存为文件":
        "The item is too large to copy to the clipboard; save it as a file",
    "该项的字节超出了数据末尾，无法复制": "The item's bytes run past the end of the data: cannot copy",
    "该项的字节超出了数据末尾，无法保存": "The item's bytes run past the end of the data: cannot save",
    "无法写入文件：%1": "Cannot write the file: %1",
    "已保存 %1 字节到 %2": "Saved %1 bytes to %2",
    "另存为 PEM": "Save as PEM",
    "另存为 DER": "Save as DER",
    "PEM 文件 (*.pem);;所有文件 (*)": "PEM files (*.pem);;All files (*)",
    "DER 文件 (*.der);;所有文件 (*)": "DER files (*.der);;All files (*)",
    "复制为十六进制": "Copy as Hex",
    "复制为 Base64": "Copy as Base64",
    "复制为 PEM": "Copy as PEM",
    "复制转储文本": "Copy Dump Text",
    "另存为 DER...": "Save as DER...",
    "另存为 PEM...": "Save as PEM...",
    "文本": "Text",
    "十六进制": "Hex",
    "文本：在类型和值中查找；十六进制：在数据中查找字节序列":
        "Text: search types and values; Hex: search the data for a byte sequence",
    "上一个": "Previous",
    "查找上一个 (Shift+F3)": "Find previous (Shift+F3)",
    "下一个": "Next",
    "查找下一个 (F3)": "Find next (F3)",
    "关闭查找栏 (Esc)": "Close the search bar (Esc)",
    "字节，如 30 82 01 0A": "Bytes, e.g. 30 82 01 0A",
    "类型、OID、数字或字符串": "Type, OID, number or string",
    "查找：": "Find:",
    "未找到该字节序列": "Byte sequence not found",
    "请输入成对的十六进制数字，如 30 82 01 0A": "Enter hex digits in pairs, e.g. 30 82 01 0A",
    "未找到“%1”": "\u201c%1\u201d not found",
    "正在查找… %p%": "Searching\u2026 %p%",
    "停止": "Stop",
    "停止查找 (Esc)": "Stop the search (Esc)",
    "已停止查找": "Search stopped",
    "错误": "Error",
    "警告": "Warning",
    "级别": "Level",
    "类型": "Type",
    "消息": "Message",
    "选中的数据太大，无法复制": "The selection is too large to copy",
    "复制为文本": "Copy as Text",
    "转到偏移...": "Go to Offset...",
    "偏移: ": "Offset: ",
    "  选中: ": "  Selected: ",
    "  大小: ": "  Size: ",
    "该项超过 %1 MB，无法复制到剪贴板；请另存为文件":
        "The item is over %1 MB and cannot be copied to the clipboard; save it as a file",
    "选中的数据超过 %1 MB，无法复制": "The selection is over %1 MB and cannot be copied",
    "标签页(&B)": "Ta&bbed View",
    "以标签页显示文档窗口": "Show the document windows as tabs",
    "全部": "All",
    "筛选类型或消息": "Filter type or message",
    "（显示 %1 个）": " (%1 shown)",
    "偏移 %1 (0x%2)": "Offset %1 (0x%2)",
    "项 %1-%2（%3 字节）": "Item %1-%2 (%3 bytes)",
    "十六进制数据": "Hex data",
    "偏移 %1 (0x%2)，字节 %3": "Offset %1 (0x%2), byte %3",
    # The detail text: labels padded to ten columns.
    "类型      :  ": "Type      :  ",
    "起始位置  :  ": "Offset    :  ",
    "头长度    :  ": "Header    :  ",
    "数据长度  :  ": "Length    :  ",
    " 字节\r\n": " bytes\r\n",
    '解码为...': 'Decode As...',
    '该项已恢复自动识别的名称': 'The item has its usual names back',
    '没有名为 %1 的类型。': 'There is no type named %1.',
    '该项（%1）不符合类型 %2：它的标签不是该类型的，名称未作更改。': 'The item (%1) does not fit the type %2: its tag is not one of that type. The names are unchanged.',
    '已按 %1 解码该项': 'The item is decoded as %1',
    '在偏移 %1 处的“%2”不符，已选中该项。': '"%2" at offset %1 does not fit; it is selected.',
    '缺少必需的成分。': 'Mandatory components are missing.',
    '解码为': 'Decode As',
    '加载 ASN.1 定义(&D)...': 'Load ASN.1 &Definitions...',
    '读入自己的 ASN.1 模块，按其中的类型为各项命名': 'Read ASN.1 modules of your own and name items from their types',
    'ASN.1 定义(&N)': 'ASN.1 Definitio&ns',
    '加载 ASN.1 定义': 'Load ASN.1 Definitions',
    'ASN.1 模块 (*.asn1 *.asn *.txt);;所有文件 (*)': 'ASN.1 modules (*.asn1 *.asn *.txt);;All files (*)',
    '无法加载 ASN.1 定义 %1。已加载的定义保持不变。': 'Cannot load the ASN.1 definitions %1. The definitions loaded before are unchanged.',
    '已加载 ASN.1 定义：%1': 'ASN.1 definitions loaded: %1',
    '无法移除 ASN.1 定义 %1：其他已加载的模块仍需要它。': 'Cannot remove the ASN.1 definitions %1: another loaded module needs them.',
    '已移除 ASN.1 定义：%1': 'ASN.1 definitions removed: %1',
    '上次加载的 ASN.1 定义有的无法读取，已不再加载。': 'Some of the ASN.1 definitions loaded last time cannot be read; they are no longer loaded.',
    'ASN.1 定义': 'ASN.1 Definitions',
    '（未加载）': '(none loaded)',
    '%1（仅本次运行）': '%1 (this run only)',
    '移除(&R)': '&Remove',
    '不再按此模块命名各项': 'Stop naming items from this module',
    '重新读取(&L)': 'Re&load',
    '再次读取此模块的文件': "Read this module's file again",
    '输入类型名或模块名的一部分': "Type part of a type's or a module's name",
    '解码': 'Decode',
    '恢复自动识别': 'Usual Names',
    '不再指定类型，按自动识别的结果命名该项': 'Give the item no type of its own: name it as recognised',
    "数据      :\r\n": "Data      :\r\n",
    # What each of the engine's diagnostics means (details pane, problems tooltips).
    '长度字段用了多余的字节，或在短格式够用时用了长格式，DER 不允许这样编码；通常由不严格遵循 DER 的编码程序产生。':
        'The length field uses more octets than needed, or the long form where the short form fits, which DER forbids; usually written by an encoder that does not follow DER strictly.',
    '数据在此项声明的长度结束之前就到了末尾；通常是文件被截断（下载或复制中断），或长度字段有误。':
        'The data ends before the length this item declares; usually the file was cut short (an interrupted download or copy) or the length field is wrong.',
    '构造类型内各项的长度之和与其声明的长度不符；通常是某个长度字段被改动，或数据被编辑后外层长度没有随之更新。':
        'The items inside this constructed item do not add up to its declared length; usually a length field was changed, or the data was edited without updating the enclosing lengths.',
    '嵌套层数超过了解码器跟随的上限；正常数据很少这样深，通常是数据已损坏或被刻意构造。':
        'The items are nested deeper than the decoder follows; real data is rarely this deep, so it is usually damaged or deliberately crafted.',
    '定长项内部出现了内容结束标记（00 00），在这里它没有意义；通常是填充的零字节或错位的数据。':
        'An end-of-contents marker (00 00) appears inside an item of definite length, where it means nothing; usually zero padding or misplaced data.',
    '此类型需要内容，但此项的内容为空；通常是编码程序在必需的值处写入了空值。':
        'This type needs content but the item has none; usually an encoder wrote an empty value where one is required.',
    '第一个完整的项结束后还有数据；通常是一个文件中拼接了多个对象，或末尾附加了填充或无用的数据。':
        'More data follows the end of the first complete item; usually several objects were joined in one file, or padding or junk was appended.',
    '内容长度不是此类型允许的长度（例如 BOOLEAN 必须恰好一个字节）；通常是数据损坏或标签有误。':
        'The content length is not one this type allows (a BOOLEAN has exactly one octet, for example); usually damaged data or a wrong tag.',
    'SEQUENCE 或 SET 被标为简单编码，而这两种类型必须是构造编码；通常是标签字节有误（构造位未置位）。':
        'A SEQUENCE or SET is marked primitive, but these types are always constructed; usually the tag octet is wrong (its constructed bit is clear).',
    'DER 要求 TRUE 编码为 FF，其他非零值只有 BER 接受；说明编码程序没有严格遵循 DER。':
        'DER requires TRUE to be encoded as FF and only BER accepts other non-zero values; the encoder does not follow DER strictly.',
    '整数以多余的 00 或 FF 字节开头，DER 不允许这样；通常是编码程序把数值补齐到了固定宽度。':
        'The integer starts with a redundant 00 or FF octet, which DER forbids; usually an encoder padded the value to a fixed width.',
    '整数的最高位为 1，因此读作负数；对序列号和密钥数值而言，这通常表示编码程序漏写了开头的 00 字节。':
        "The integer's top bit is set, so it reads as negative; for serial numbers and key values this usually means the encoder left out a leading 00 octet.",
    'BIT STRING 的第一个字节是最后一个字节中未用的位数，必须在 0 到 7 之间；通常是数据损坏，或此项实际上并不是 BIT STRING。':
        'The first octet of a BIT STRING counts the unused bits of its last octet and must be 0 to 7; usually damaged data, or the item is not really a BIT STRING.',
    '不含任何位的 BIT STRING，其未用位数必须为 0；通常是编码程序处理不当。':
        'A BIT STRING without bits must give 0 unused bits; usually a careless encoder.',
    '具名位 BIT STRING 的末尾有 DER 要求省略的零位；通常是编码程序写了整字节或固定宽度，没有去掉末尾的零位。':
        'A named-bit BIT STRING ends in zero bits that DER requires to be left out; usually the encoder wrote whole octets or a fixed width instead of trimming them.',
    'BIT STRING 最后一个字节中标为未用的位被置为 1，而 DER 要求它们为 0；通常是编码程序留下了残余的位。':
        'Bits marked unused in the last octet of the BIT STRING are set, where DER requires zeros; usually the encoder left stale bits behind.',
    'BIT STRING 的数据在声明的长度之前就结束了；通常是文件被截断。':
        "The BIT STRING's data ends before its declared length; usually the file was cut short.",
    '对象标识符的内容无法完整读出；通常是文件被截断或长度有误。':
        "The object identifier's content cannot be read in full; usually the file was cut short or the length is wrong.",
    '对象标识符中某个分量的编码有误（以 80 字节开头，或最后一个分量没有结束）；通常是数据损坏或编码程序有缺陷。':
        'An arc of the object identifier is badly encoded (it starts with an 80 octet, or the last arc does not end); usually damaged data or a faulty encoder.',
    '这个对象标识符远长于实际使用的标识符，其内容很可能根本不是标识符；通常是数据损坏或标签有误。':
        'This object identifier is far longer than any in real use, so its content is probably no identifier at all; usually damaged data or a wrong tag.',
    "PrintableString 中含有其字符集（字母、数字、空格及 ' ( ) + , - . / : = ?）以外的字符，如 @、& 或非 ASCII 字符；通常应改用 UTF8String 或 IA5String。":
        "The PrintableString holds characters outside its set (letters, digits, space and ' ( ) + , - . / : = ?), such as @, & or non-ASCII letters; usually the writer should have used a UTF8String or IA5String.",
    'IA5String 中含有 7 位 ASCII 以外的字符；通常是写入非 ASCII 文本（如国际化名称）时没有转换编码。':
        'The IA5String holds characters outside 7-bit ASCII; usually non-ASCII text (such as an internationalised name) was written without converting it.',
    '时间值不符合其类型的格式（各字段都是数字、含秒、以 Z 结尾）；通常是编码程序写入了本地时间、小数秒或错误的长度。':
        "The time does not follow its type's format (digits in every field, seconds present, ending in Z); usually an encoder wrote local time, fractional seconds or a wrong length.",
    '该时间在 2038 年或之后，超出 32 位有符号时间值能表示的范围；编码本身有效，但用 32 位保存时间的系统可能读错。':
        'The time lies in 2038 or later, beyond what a signed 32-bit time value holds; the encoding is valid, but systems that keep time in 32 bits may misread it.',
    '该时间离现在很远（早于二十年前或晚于五十年后），对有效期而言很少见；通常是两位年份的世纪有误，或证书有意设置了极长的有效期。':
        'The time is far from now (over twenty years ago or over fifty years ahead), which is rare for validity dates; usually a wrong century or a deliberately long-lived certificate.',
    '该时间在五十年之后，对有效期而言很少见；通常是 9999 年之类的占位值或年份有误。':
        'The time lies over fifty years ahead, which is rare for validity dates; usually a placeholder such as the year 9999 or a wrong year.',
    'BMPString 每个字符占两个字节，而此项的长度是奇数；通常是数据被截断，或该字符串实际上是其他编码。':
        'A BMPString takes two octets per character, but this one has an odd length; usually the data was cut short or the string is in another encoding.',
    '   说明：':
        '   Meaning: ',
    '偏移 %1，头长度 %2，数据长度 %3':
        'Offset %1, header length %2, content length %3',
}


def main():
    path = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).with_name("varnel_en.ts"))
    text = path.read_text(encoding="utf-8")
    missing = []

    def fill(match):
        source = html.unescape(match.group(2))
        english = EN.get(source.replace('<byte value="xd"/>', "\r"))
        if english is None:
            missing.append(source)
            return match.group(0)
        return "%s\n        <translation>%s</translation>" % (
            match.group(1), html.escape(english, quote=False).replace("\r", '<byte value="xd"/>'))

    text = re.sub(r"(<source>(.*?)</source>(?:\s*<comment>.*?</comment>)?)\s*<translation[^>]*>.*?</translation>",
                  fill, text, flags=re.S)
    path.write_text(text, encoding="utf-8")
    for source in missing:
        print("no English for: %r" % source, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
