<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 Varnel</source>
        <translation>About Varnel</translation>
    </message>
    <message>
        <source>Varnel 0.1
ASN.1 BER/DER 数据查看器</source>
        <translation>Varnel 0.1
ASN.1 BER/DER data viewer</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CAsn1TreeView</name>
    <message>
        <source>结构</source>
        <translation>Structure</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>头长度</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>数据长度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>右击表头可显示或隐藏列</source>
        <translation>Right-click the header to show or hide columns</translation>
    </message>
    <message>
        <source>展开子树</source>
        <translation>Expand Subtree</translation>
    </message>
    <message>
        <source>折叠子树</source>
        <translation>Collapse Subtree</translation>
    </message>
    <message>
        <source>全部展开</source>
        <translation>Expand All</translation>
    </message>
    <message>
        <source>全部折叠</source>
        <translation>Collapse All</translation>
    </message>
    <message>
        <source>查找...</source>
        <translation>Find...</translation>
    </message>
    <message>
        <source>解码为...</source>
        <translation>Decode As...</translation>
    </message>
</context>
<context>
    <name>CChildFrame</name>
    <message>
        <source>查找(&amp;F)...</source>
        <translation>&amp;Find...</translation>
    </message>
    <message>
        <source>转到偏移(&amp;G)...</source>
        <translation>&amp;Go to Offset...</translation>
    </message>
    <message>
        <source>没有可定位的数据</source>
        <translation>There is no data to go to</translation>
    </message>
    <message>
        <source>“%1”不是有效的偏移</source>
        <translation>“%1” is not a valid offset</translation>
    </message>
    <message>
        <source>偏移 %1 超出数据末尾（共 %2 字节）</source>
        <translation>Offset %1 is past the end of the data (%2 bytes)</translation>
    </message>
    <message>
        <source>偏移（十进制，或以 0x 开头的十六进制，0 至 %1）：</source>
        <translation>Offset (decimal, or hexadecimal starting with 0x, 0 to %1):</translation>
    </message>
    <message>
        <source>转到偏移</source>
        <translation>Go to Offset</translation>
    </message>
    <message>
        <source>转到</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>无法打开文件：%1</source>
        <translation>Cannot open the file: %1</translation>
    </message>
    <message>
        <source>无法创建临时工作文件，未能解析：%1</source>
        <translation>Cannot create a temporary working file, not parsed: %1</translation>
    </message>
    <message>
        <source>OID 配置文件有误，解析引擎未输出结果：%1</source>
        <translation>The OID configuration file is faulty; the parser gave no result: %1</translation>
    </message>
    <message>
        <source>未找到可解析的 ASN.1 数据：%1</source>
        <translation>No ASN.1 data found to parse: %1</translation>
    </message>
    <message>
        <source>等待前面的文件加载完毕：%1</source>
        <translation>Waiting for the files before it to load: %1</translation>
    </message>
    <message>
        <source>正在加载：%1（已用时 %2 秒）</source>
        <translation>Loading: %1 (%2 s so far)</translation>
    </message>
    <message>
        <source>正在加载：%1（%2%，已用时 %3 秒）</source>
        <translation>Loading: %1 (%2%, %3 s so far)</translation>
    </message>
    <message>
        <source>正在加载：%1</source>
        <translation>Loading: %1</translation>
    </message>
    <message>
        <source>无法打开文件 %1：%2</source>
        <translation>Cannot open the file %1: %2</translation>
    </message>
    <message>
        <source>无法打开 %1：不是普通文件（管道、设备或套接字）</source>
        <translation>Cannot open %1: not a regular file (a pipe, device or socket)</translation>
    </message>
    <message>
        <source>无法打开 %1：文件过大（%2 字节，上限为 %3 字节）</source>
        <translation>Cannot open %1: the file is too large (%2 bytes, the limit is %3 bytes)</translation>
    </message>
    <message>
        <source>未识别出 ASN.1 数据：%1（%2）</source>
        <translation>No ASN.1 data recognised: %1 (%2)</translation>
    </message>
    <message>
        <source>内存不足，未能解析：%1</source>
        <translation>Out of memory, not decoded: %1</translation>
    </message>
    <message>
        <source>写入解析结果时磁盘已满，未能解析：%1</source>
        <translation>Disk full while writing the dump, not decoded: %1</translation>
    </message>
    <message>
        <source>无法写入解析结果（%2），未能解析：%1</source>
        <translation>Cannot write the dump (%2), not decoded: %1</translation>
    </message>
    <message>
        <source>已取消载入：%1</source>
        <translation>Loading cancelled: %1</translation>
    </message>
    <message>
        <source>%1：只显示了部分内容（%2）：%3 个错误，%4 个警告</source>
        <translation>%1: shown in part (%2): %3 errors, %4 warnings</translation>
    </message>
    <message>
        <source>%1：解析完成，没有错误或警告</source>
        <translation>%1: decoded, no errors or warnings</translation>
    </message>
    <message>
        <source>%1：解析完成：%2 个错误，%3 个警告</source>
        <translation>%1: decoded: %2 errors, %3 warnings</translation>
    </message>
    <message>
        <source>DER</source>
        <translation>DER</translation>
    </message>
    <message numerus="yes">
        <source>PEM，%n 个块</source>
        <translation>
            <numerusform>PEM, %n block</numerusform>
            <numerusform>PEM, %n blocks</numerusform>
        </translation>
    </message>
    <message>
        <source>base64</source>
        <translation>base64</translation>
    </message>
    <message>
        <source>十六进制文本</source>
        <translation>hex text</translation>
    </message>
    <message>
        <source>空文件</source>
        <translation>empty file</translation>
    </message>
    <message>
        <source>该项已恢复自动识别的名称</source>
        <translation>The item has its usual names back</translation>
    </message>
    <message>
        <source>没有名为 %1 的类型。</source>
        <translation>There is no type named %1.</translation>
    </message>
    <message>
        <source>该项（%1）不符合类型 %2：它的标签不是该类型的，名称未作更改。</source>
        <translation>The item (%1) does not fit the type %2: its tag is not one of that type. The names are unchanged.</translation>
    </message>
    <message>
        <source>已按 %1 解码该项</source>
        <translation>The item is decoded as %1</translation>
    </message>
    <message numerus="yes">
        <source>该项只部分符合类型 %1：%n 项相符。</source>
        <translation>
            <numerusform>The item fits the type %1 only in part: %n item fits.</numerusform>
            <numerusform>The item fits the type %1 only in part: %n items fit.</numerusform>
        </translation>
    </message>
    <message>
        <source>在偏移 %1 处的“%2”不符，已选中该项。</source>
        <translation>"%2" at offset %1 does not fit; it is selected.</translation>
    </message>
    <message>
        <source>缺少必需的成分。</source>
        <translation>Mandatory components are missing.</translation>
    </message>
    <message>
        <source>解码为</source>
        <translation>Decode As</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>打开(&amp;O)...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>打开现有文档</source>
        <translation>Open an existing document</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>关闭活动文档</source>
        <translation>Close the active document</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>退出应用程序</source>
        <translation>Quit the application</translation>
    </message>
    <message>
        <source>状态栏(&amp;S)</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>显示或隐藏状态栏</source>
        <translation>Show or hide the status bar</translation>
    </message>
    <message>
        <source>层叠(&amp;C)</source>
        <translation>&amp;Cascade</translation>
    </message>
    <message>
        <source>以层叠方式排列窗口</source>
        <translation>Arrange windows so they overlap</translation>
    </message>
    <message>
        <source>水平平铺(&amp;T)</source>
        <translation>&amp;Tile Horizontally</translation>
    </message>
    <message>
        <source>上下排列窗口，互不重叠</source>
        <translation>Arrange windows one above another, without overlap</translation>
    </message>
    <message>
        <source>垂直平铺(&amp;V)</source>
        <translation>Tile &amp;Vertically</translation>
    </message>
    <message>
        <source>左右排列窗口，互不重叠</source>
        <translation>Arrange windows side by side, without overlap</translation>
    </message>
    <message>
        <source>排列图标(&amp;A)</source>
        <translation>&amp;Arrange Icons</translation>
    </message>
    <message>
        <source>在窗口底部排列图标</source>
        <translation>Arrange icons at the bottom of the window</translation>
    </message>
    <message>
        <source>解析封装</source>
        <translation>Decode Encapsulated</translation>
    </message>
    <message>
        <source>解析 BIT/OCTET  STRING 中的封装数据</source>
        <translation>Decode data encapsulated in BIT/OCTET STRING</translation>
    </message>
    <message>
        <source>关于 / 捐赠(&amp;A)...</source>
        <translation>&amp;About / Donate...</translation>
    </message>
    <message>
        <source>显示程序信息和版本号</source>
        <translation>Show program information and version</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>最近的文件</source>
        <translation>Recent Files</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>工具栏(&amp;T)</source>
        <translation>&amp;Toolbar</translation>
    </message>
    <message>
        <source>显示或隐藏工具栏</source>
        <translation>Show or hide the toolbar</translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>窗口(&amp;W)</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>打开此文档</source>
        <translation>Open this document</translation>
    </message>
    <message>
        <source>语言(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>ASN.1 文件 (*.der *.cer *.crt *.pem *.key *.pub *.csr *.req *.p10 *.crl *.p7b *.p7c *.p7s *.p7m *.p8 *.pk8 *.p12 *.pfx *.spc *.tsq *.tsr *.ber *.b64);;所有文件 (*)</source>
        <translation>ASN.1 files (*.der *.cer *.crt *.pem *.key *.pub *.csr *.req *.p10 *.crl *.p7b *.p7c *.p7s *.p7m *.p8 *.pk8 *.p12 *.pfx *.spc *.tsq *.tsr *.ber *.b64);;All files (*)</translation>
    </message>
    <message>
        <source>从剪贴板打开(&amp;P)</source>
        <translation>Open from Clip&amp;board</translation>
    </message>
    <message>
        <source>把剪贴板中的文本或数据作为新文档打开</source>
        <translation>Open the clipboard's text or data as a new document</translation>
    </message>
    <message>
        <source>重新载入(&amp;R)</source>
        <translation>&amp;Reload</translation>
    </message>
    <message>
        <source>按当前的“解析封装”设置重新载入活动文档</source>
        <translation>Reload the active document with the current encapsulation setting</translation>
    </message>
    <message>
        <source>未命名 %1</source>
        <translation>Untitled %1</translation>
    </message>
    <message>
        <source>剪贴板中没有文本或数据</source>
        <translation>The clipboard holds no text or data</translation>
    </message>
    <message>
        <source>加载 ASN.1 定义(&amp;D)...</source>
        <translation>Load ASN.1 &amp;Definitions...</translation>
    </message>
    <message>
        <source>读入自己的 ASN.1 模块，按其中的类型为各项命名</source>
        <translation>Read ASN.1 modules of your own and name items from their types</translation>
    </message>
    <message>
        <source>ASN.1 定义(&amp;N)</source>
        <translation>ASN.1 Definitio&amp;ns</translation>
    </message>
    <message>
        <source>加载 ASN.1 定义</source>
        <translation>Load ASN.1 Definitions</translation>
    </message>
    <message>
        <source>ASN.1 模块 (*.asn1 *.asn *.txt);;所有文件 (*)</source>
        <translation>ASN.1 modules (*.asn1 *.asn *.txt);;All files (*)</translation>
    </message>
    <message>
        <source>无法加载 ASN.1 定义 %1。已加载的定义保持不变。</source>
        <translation>Cannot load the ASN.1 definitions %1. The definitions loaded before are unchanged.</translation>
    </message>
    <message>
        <source>已加载 ASN.1 定义：%1</source>
        <translation>ASN.1 definitions loaded: %1</translation>
    </message>
    <message>
        <source>无法移除 ASN.1 定义 %1：其他已加载的模块仍需要它。</source>
        <translation>Cannot remove the ASN.1 definitions %1: another loaded module needs them.</translation>
    </message>
    <message>
        <source>已移除 ASN.1 定义：%1</source>
        <translation>ASN.1 definitions removed: %1</translation>
    </message>
    <message>
        <source>上次加载的 ASN.1 定义有的无法读取，已不再加载。</source>
        <translation>Some of the ASN.1 definitions loaded last time cannot be read; they are no longer loaded.</translation>
    </message>
    <message>
        <source>ASN.1 定义</source>
        <translation>ASN.1 Definitions</translation>
    </message>
    <message>
        <source>（未加载）</source>
        <translation>(none loaded)</translation>
    </message>
    <message>
        <source>%1（仅本次运行）</source>
        <translation>%1 (this run only)</translation>
    </message>
    <message>
        <source>移除(&amp;R)</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>不再按此模块命名各项</source>
        <translation>Stop naming items from this module</translation>
    </message>
    <message>
        <source>重新读取(&amp;L)</source>
        <translation>Re&amp;load</translation>
    </message>
    <message>
        <source>再次读取此模块的文件</source>
        <translation>Read this module's file again</translation>
    </message>
</context>
<context>
    <name>CProblemsView</name>
    <message>
        <source>问题</source>
        <translation>Problems</translation>
    </message>
    <message>
        <source>问题：无</source>
        <translation>Problems: none</translation>
    </message>
    <message>
        <source>问题：%1 个错误，%2 个警告</source>
        <translation>Problems: %1 errors, %2 warnings</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>筛选类型或消息</source>
        <translation>Filter type or message</translation>
    </message>
    <message>
        <source>（显示 %1 个）</source>
        <translation> (%1 shown)</translation>
    </message>
    <message>
        <source>级别</source>
        <translation>Level</translation>
    </message>
</context>
<context>
    <name>DecodeAsDialog</name>
    <message>
        <source>解码为</source>
        <translation>Decode As</translation>
    </message>
    <message>
        <source>输入类型名或模块名的一部分</source>
        <translation>Type part of a type's or a module's name</translation>
    </message>
    <message>
        <source>解码</source>
        <translation>Decode</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Usual Names</translation>
    </message>
    <message>
        <source>不再指定类型，按自动识别的结果命名该项</source>
        <translation>Give the item no type of its own: name it as recognised</translation>
    </message>
    <message numerus="yes">
        <source>按哪种类型解码该项（%n 种类型）：</source>
        <translation>
            <numerusform>Decode the item as (%n type):</numerusform>
            <numerusform>Decode the item as (%n types):</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DetailText</name>
    <message>
        <source>类型      :  </source>
        <translation>Type      :  </translation>
    </message>
    <message>
        <source>起始位置  :  </source>
        <translation>Offset    :  </translation>
    </message>
    <message>
        <source>头长度    :  </source>
        <translation>Header    :  </translation>
    </message>
    <message>
        <source>数据长度  :  </source>
        <translation>Length    :  </translation>
    </message>
    <message>
        <source> 字节<byte value="xd"/>
</source>
        <translation> bytes<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据      :<byte value="xd"/>
</source>
        <translation>Data      :<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>输入格式  :  </source>
        <translation>Form      :  </translation>
    </message>
    <message>
        <source>字段      :  </source>
        <translation>Field     :  </translation>
    </message>
    <message>
        <source>命名值    :  </source>
        <translation>Named     :  </translation>
    </message>
    <message>
        <source>   说明：</source>
        <translation>   Meaning: </translation>
    </message>
    <message>
        <source>尚未生效（不到一天后生效）</source>
        <translation>not yet valid (valid in less than a day)</translation>
    </message>
    <message>
        <source>尚未生效（1 天后生效）</source>
        <translation>not yet valid (valid in 1 day)</translation>
    </message>
    <message>
        <source>尚未生效（%1 天后生效）</source>
        <translation>not yet valid (valid in %1 days)</translation>
    </message>
    <message>
        <source>有效（不到一天后过期）</source>
        <translation>valid for less than a day more</translation>
    </message>
    <message>
        <source>有效（还有 1 天）</source>
        <translation>valid for 1 more day</translation>
    </message>
    <message>
        <source>有效（还有 %1 天）</source>
        <translation>valid for %1 more days</translation>
    </message>
    <message>
        <source>已过期（不到一天前）</source>
        <translation>expired less than a day ago</translation>
    </message>
    <message>
        <source>已过期（1 天前）</source>
        <translation>expired 1 day ago</translation>
    </message>
    <message>
        <source>已过期（%1 天前）</source>
        <translation>expired %1 days ago</translation>
    </message>
    <message>
        <source>密钥      :  </source>
        <translation>Key       :  </translation>
    </message>
    <message>
        <source>地址      :  </source>
        <translation>Address   :  </translation>
    </message>
    <message>
        <source>点分形式  :  </source>
        <translation>Dotted    :  </translation>
    </message>
    <message>
        <source>时间      :  </source>
        <translation>Time      :  </translation>
    </message>
    <message>
        <source>（本地 %1）</source>
        <translation> (local %1)</translation>
    </message>
    <message>
        <source>有效期    :  </source>
        <translation>Validity  :  </translation>
    </message>
    <message>
        <source>指纹      :  </source>
        <translation>Hashes    :  </translation>
    </message>
    <message>
        <source>该项超过 %1 MB，未计算</source>
        <translation>not computed: the item is larger than %1 MB</translation>
    </message>
</context>
<context>
    <name>DumpTreeControl</name>
    <message>
        <source>偏移 %1，头长度 %2，数据长度 %3</source>
        <translation>Offset %1, header length %2, content length %3</translation>
    </message>
</context>
<context>
    <name>ItemActions</name>
    <message>
        <source>该项过大，无法复制到剪贴板，请另存为文件</source>
        <translation>The item is too large to copy to the clipboard; save it as a file</translation>
    </message>
    <message>
        <source>该项的字节超出了数据末尾，无法复制</source>
        <translation>The item's bytes run past the end of the data: cannot copy</translation>
    </message>
    <message>
        <source>该项的字节超出了数据末尾，无法保存</source>
        <translation>The item's bytes run past the end of the data: cannot save</translation>
    </message>
    <message>
        <source>无法写入文件：%1</source>
        <translation>Cannot write the file: %1</translation>
    </message>
    <message>
        <source>已保存 %1 字节到 %2</source>
        <translation>Saved %1 bytes to %2</translation>
    </message>
    <message>
        <source>另存为 PEM</source>
        <translation>Save as PEM</translation>
    </message>
    <message>
        <source>另存为 DER</source>
        <translation>Save as DER</translation>
    </message>
    <message>
        <source>PEM 文件 (*.pem);;所有文件 (*)</source>
        <translation>PEM files (*.pem);;All files (*)</translation>
    </message>
    <message>
        <source>DER 文件 (*.der);;所有文件 (*)</source>
        <translation>DER files (*.der);;All files (*)</translation>
    </message>
    <message>
        <source>复制为十六进制</source>
        <translation>Copy as Hex</translation>
    </message>
    <message>
        <source>复制为 Base64</source>
        <translation>Copy as Base64</translation>
    </message>
    <message>
        <source>复制为 PEM</source>
        <translation>Copy as PEM</translation>
    </message>
    <message>
        <source>复制转储文本</source>
        <translation>Copy Dump Text</translation>
    </message>
    <message>
        <source>另存为 DER...</source>
        <translation>Save as DER...</translation>
    </message>
    <message>
        <source>另存为 PEM...</source>
        <translation>Save as PEM...</translation>
    </message>
    <message>
        <source>该项超过 %1 MB，无法复制到剪贴板；请另存为文件</source>
        <translation>The item is over %1 MB and cannot be copied to the clipboard; save it as a file</translation>
    </message>
    <message>
        <source>复制 SHA-1 指纹</source>
        <translation>Copy SHA-1 Fingerprint</translation>
    </message>
    <message>
        <source>复制 SHA-256 指纹</source>
        <translation>Copy SHA-256 Fingerprint</translation>
    </message>
</context>
<context>
    <name>ItemSearchBar</name>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>文本：在类型和值中查找；十六进制：在数据中查找字节序列</source>
        <translation>Text: search types and values; Hex: search the data for a byte sequence</translation>
    </message>
    <message>
        <source>上一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>查找上一个 (Shift+F3)</source>
        <translation>Find previous (Shift+F3)</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>查找下一个 (F3)</source>
        <translation>Find next (F3)</translation>
    </message>
    <message>
        <source>关闭查找栏 (Esc)</source>
        <translation>Close the search bar (Esc)</translation>
    </message>
    <message>
        <source>字节，如 30 82 01 0A</source>
        <translation>Bytes, e.g. 30 82 01 0A</translation>
    </message>
    <message>
        <source>类型、OID、数字或字符串</source>
        <translation>Type, OID, number or string</translation>
    </message>
    <message>
        <source>查找：</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>未找到该字节序列</source>
        <translation>Byte sequence not found</translation>
    </message>
    <message>
        <source>请输入成对的十六进制数字，如 30 82 01 0A</source>
        <translation>Enter hex digits in pairs, e.g. 30 82 01 0A</translation>
    </message>
    <message>
        <source>未找到“%1”</source>
        <translation>“%1” not found</translation>
    </message>
    <message>
        <source>正在查找… %p%</source>
        <translation>Searching… %p%</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>停止查找 (Esc)</source>
        <translation>Stop the search (Esc)</translation>
    </message>
    <message>
        <source>已停止查找</source>
        <translation>Search stopped</translation>
    </message>
</context>
<context>
    <name>PositionLabel</name>
    <message>
        <source>偏移 %1 (0x%2)</source>
        <translation>Offset %1 (0x%2)</translation>
    </message>
    <message>
        <source>项 %1-%2（%3 字节）</source>
        <translation>Item %1-%2 (%3 bytes)</translation>
    </message>
</context>
<context>
    <name>ProblemExplanation</name>
    <message>
        <source>长度字段用了多余的字节，或在短格式够用时用了长格式，DER 不允许这样编码；通常由不严格遵循 DER 的编码程序产生。</source>
        <translation>The length field uses more octets than needed, or the long form where the short form fits, which DER forbids; usually written by an encoder that does not follow DER strictly.</translation>
    </message>
    <message>
        <source>数据在此项声明的长度结束之前就到了末尾；通常是文件被截断（下载或复制中断），或长度字段有误。</source>
        <translation>The data ends before the length this item declares; usually the file was cut short (an interrupted download or copy) or the length field is wrong.</translation>
    </message>
    <message>
        <source>构造类型内各项的长度之和与其声明的长度不符；通常是某个长度字段被改动，或数据被编辑后外层长度没有随之更新。</source>
        <translation>The items inside this constructed item do not add up to its declared length; usually a length field was changed, or the data was edited without updating the enclosing lengths.</translation>
    </message>
    <message>
        <source>嵌套层数超过了解码器跟随的上限；正常数据很少这样深，通常是数据已损坏或被刻意构造。</source>
        <translation>The items are nested deeper than the decoder follows; real data is rarely this deep, so it is usually damaged or deliberately crafted.</translation>
    </message>
    <message>
        <source>定长项内部出现了内容结束标记（00 00），在这里它没有意义；通常是填充的零字节或错位的数据。</source>
        <translation>An end-of-contents marker (00 00) appears inside an item of definite length, where it means nothing; usually zero padding or misplaced data.</translation>
    </message>
    <message>
        <source>此类型需要内容，但此项的内容为空；通常是编码程序在必需的值处写入了空值。</source>
        <translation>This type needs content but the item has none; usually an encoder wrote an empty value where one is required.</translation>
    </message>
    <message>
        <source>第一个完整的项结束后还有数据；通常是一个文件中拼接了多个对象，或末尾附加了填充或无用的数据。</source>
        <translation>More data follows the end of the first complete item; usually several objects were joined in one file, or padding or junk was appended.</translation>
    </message>
    <message>
        <source>内容长度不是此类型允许的长度（例如 BOOLEAN 必须恰好一个字节）；通常是数据损坏或标签有误。</source>
        <translation>The content length is not one this type allows (a BOOLEAN has exactly one octet, for example); usually damaged data or a wrong tag.</translation>
    </message>
    <message>
        <source>SEQUENCE 或 SET 被标为简单编码，而这两种类型必须是构造编码；通常是标签字节有误（构造位未置位）。</source>
        <translation>A SEQUENCE or SET is marked primitive, but these types are always constructed; usually the tag octet is wrong (its constructed bit is clear).</translation>
    </message>
    <message>
        <source>DER 要求 TRUE 编码为 FF，其他非零值只有 BER 接受；说明编码程序没有严格遵循 DER。</source>
        <translation>DER requires TRUE to be encoded as FF and only BER accepts other non-zero values; the encoder does not follow DER strictly.</translation>
    </message>
    <message>
        <source>整数以多余的 00 或 FF 字节开头，DER 不允许这样；通常是编码程序把数值补齐到了固定宽度。</source>
        <translation>The integer starts with a redundant 00 or FF octet, which DER forbids; usually an encoder padded the value to a fixed width.</translation>
    </message>
    <message>
        <source>整数的最高位为 1，因此读作负数；对序列号和密钥数值而言，这通常表示编码程序漏写了开头的 00 字节。</source>
        <translation>The integer's top bit is set, so it reads as negative; for serial numbers and key values this usually means the encoder left out a leading 00 octet.</translation>
    </message>
    <message>
        <source>BIT STRING 的第一个字节是最后一个字节中未用的位数，必须在 0 到 7 之间；通常是数据损坏，或此项实际上并不是 BIT STRING。</source>
        <translation>The first octet of a BIT STRING counts the unused bits of its last octet and must be 0 to 7; usually damaged data, or the item is not really a BIT STRING.</translation>
    </message>
    <message>
        <source>不含任何位的 BIT STRING，其未用位数必须为 0；通常是编码程序处理不当。</source>
        <translation>A BIT STRING without bits must give 0 unused bits; usually a careless encoder.</translation>
    </message>
    <message>
        <source>具名位 BIT STRING 的末尾有 DER 要求省略的零位；通常是编码程序写了整字节或固定宽度，没有去掉末尾的零位。</source>
        <translation>A named-bit BIT STRING ends in zero bits that DER requires to be left out; usually the encoder wrote whole octets or a fixed width instead of trimming them.</translation>
    </message>
    <message>
        <source>BIT STRING 最后一个字节中标为未用的位被置为 1，而 DER 要求它们为 0；通常是编码程序留下了残余的位。</source>
        <translation>Bits marked unused in the last octet of the BIT STRING are set, where DER requires zeros; usually the encoder left stale bits behind.</translation>
    </message>
    <message>
        <source>BIT STRING 的数据在声明的长度之前就结束了；通常是文件被截断。</source>
        <translation>The BIT STRING's data ends before its declared length; usually the file was cut short.</translation>
    </message>
    <message>
        <source>对象标识符的内容无法完整读出；通常是文件被截断或长度有误。</source>
        <translation>The object identifier's content cannot be read in full; usually the file was cut short or the length is wrong.</translation>
    </message>
    <message>
        <source>对象标识符中某个分量的编码有误（以 80 字节开头，或最后一个分量没有结束）；通常是数据损坏或编码程序有缺陷。</source>
        <translation>An arc of the object identifier is badly encoded (it starts with an 80 octet, or the last arc does not end); usually damaged data or a faulty encoder.</translation>
    </message>
    <message>
        <source>这个对象标识符远长于实际使用的标识符，其内容很可能根本不是标识符；通常是数据损坏或标签有误。</source>
        <translation>This object identifier is far longer than any in real use, so its content is probably no identifier at all; usually damaged data or a wrong tag.</translation>
    </message>
    <message>
        <source>PrintableString 中含有其字符集（字母、数字、空格及 &apos; ( ) + , - . / : = ?）以外的字符，如 @、&amp; 或非 ASCII 字符；通常应改用 UTF8String 或 IA5String。</source>
        <translation>The PrintableString holds characters outside its set (letters, digits, space and ' ( ) + , - . / : = ?), such as @, &amp; or non-ASCII letters; usually the writer should have used a UTF8String or IA5String.</translation>
    </message>
    <message>
        <source>IA5String 中含有 7 位 ASCII 以外的字符；通常是写入非 ASCII 文本（如国际化名称）时没有转换编码。</source>
        <translation>The IA5String holds characters outside 7-bit ASCII; usually non-ASCII text (such as an internationalised name) was written without converting it.</translation>
    </message>
    <message>
        <source>时间值不符合其类型的格式（各字段都是数字、含秒、以 Z 结尾）；通常是编码程序写入了本地时间、小数秒或错误的长度。</source>
        <translation>The time does not follow its type's format (digits in every field, seconds present, ending in Z); usually an encoder wrote local time, fractional seconds or a wrong length.</translation>
    </message>
    <message>
        <source>该时间在 2038 年或之后，超出 32 位有符号时间值能表示的范围；编码本身有效，但用 32 位保存时间的系统可能读错。</source>
        <translation>The time lies in 2038 or later, beyond what a signed 32-bit time value holds; the encoding is valid, but systems that keep time in 32 bits may misread it.</translation>
    </message>
    <message>
        <source>该时间离现在很远（早于二十年前或晚于五十年后），对有效期而言很少见；通常是两位年份的世纪有误，或证书有意设置了极长的有效期。</source>
        <translation>The time is far from now (over twenty years ago or over fifty years ahead), which is rare for validity dates; usually a wrong century or a deliberately long-lived certificate.</translation>
    </message>
    <message>
        <source>该时间在五十年之后，对有效期而言很少见；通常是 9999 年之类的占位值或年份有误。</source>
        <translation>The time lies over fifty years ahead, which is rare for validity dates; usually a placeholder such as the year 9999 or a wrong year.</translation>
    </message>
    <message>
        <source>BMPString 每个字符占两个字节，而此项的长度是奇数；通常是数据被截断，或该字符串实际上是其他编码。</source>
        <translation>A BMPString takes two octets per character, but this one has an odd length; usually the data was cut short or the string is in another encoding.</translation>
    </message>
</context>
<context>
    <name>ProblemsModel</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>级别</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>消息</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>DER 要求定长编码，此处为不定长度</source>
        <translation>indefinite length where DER needs a definite one</translation>
    </message>
    <message>
        <source>DER 要求字符串用基本编码，此处为构造编码</source>
        <translation>constructed string where DER needs the primitive form</translation>
    </message>
    <message>
        <source>SET 的成员未按标签顺序排列</source>
        <translation>SET components out of tag order</translation>
    </message>
    <message>
        <source>编码了等于默认值（DEFAULT）的成员</source>
        <translation>component encoded with its DEFAULT value</translation>
    </message>
    <message>
        <source>SET OF 的元素未按编码顺序排列</source>
        <translation>SET OF elements out of order</translation>
    </message>
    <message>
        <source>[查看器] %1（X.690 %2）</source>
        <translation>[viewer] %1 (X.690 %2)</translation>
    </message>
    <message>
        <source>该值须按 DER 编码（它被签名或散列），而 DER 只允许定长编码；通常是流式编码器在此写出了 BER。</source>
        <translation>This value must be DER (it is signed or hashed), and DER allows only definite lengths; a streaming encoder usually wrote BER here.</translation>
    </message>
    <message>
        <source>该值须按 DER 编码，而 DER 中的字符串须以基本形式整体写出；分段的构造编码通常来自流式编码器。</source>
        <translation>This value must be DER, where a string is written whole in the primitive form; a string in constructed pieces usually comes from a streaming encoder.</translation>
    </message>
    <message>
        <source>DER 中 SET 的成员按标签排序（通用类、应用类、上下文类、私有类，再按编号）；编码器未排序。</source>
        <translation>In DER the components of a SET are sorted by tag (universal, application, context-specific, private, then by number); the encoder did not sort them.</translation>
    </message>
    <message>
        <source>DER 省略等于默认值的成员；写出它会改变编码，其上的签名可能因此无法验证。</source>
        <translation>DER leaves out a component equal to its default; writing it out changes the encoding, so a signature over it may not verify.</translation>
    </message>
    <message>
        <source>DER 中 SET OF 的元素按编码从小到大排序；编码器未排序，重新编码后可能与签名不再相符。</source>
        <translation>In DER the elements of a SET OF are sorted by their encodings, smallest first; the encoder did not sort them, so a re-encoding may no longer match a signature.</translation>
    </message>
</context>
<context>
    <name>WindowMenu</name>
    <message>
        <source>标签页(&amp;B)</source>
        <translation>Ta&amp;bbed View</translation>
    </message>
    <message>
        <source>以标签页显示文档窗口</source>
        <translation>Show the document windows as tabs</translation>
    </message>
</context>
<context>
    <name>hex::HexWidget</name>
    <message>
        <source>选中的数据太大，无法复制</source>
        <translation>The selection is too large to copy</translation>
    </message>
    <message>
        <source>复制为十六进制</source>
        <translation>Copy as Hex</translation>
    </message>
    <message>
        <source>复制为文本</source>
        <translation>Copy as Text</translation>
    </message>
    <message>
        <source>转到偏移...</source>
        <translation>Go to Offset...</translation>
    </message>
    <message>
        <source>偏移: </source>
        <translation>Offset: </translation>
    </message>
    <message>
        <source>  选中: </source>
        <translation>  Selected: </translation>
    </message>
    <message>
        <source>  大小: </source>
        <translation>  Size: </translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>选中的数据超过 %1 MB，无法复制</source>
        <translation>The selection is over %1 MB and cannot be copied</translation>
    </message>
    <message>
        <source>十六进制数据</source>
        <translation>Hex data</translation>
    </message>
    <message>
        <source>偏移 %1 (0x%2)，字节 %3</source>
        <translation>Offset %1 (0x%2), byte %3</translation>
    </message>
</context>
</TS>
