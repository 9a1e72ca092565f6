-- Central database of the support-desk monitor.
-- Load into an existing database:  mariadb DBNAME < schema.sql
-- All tables use InnoDB with utf8mb4 / utf8mb4_general_ci.

-- One row per client installation (key: the client's CNPJ as typed by support).
CREATE TABLE clientes (
    cnpj                            VARCHAR(60)  NOT NULL,
    razaosocial                     VARCHAR(180) DEFAULT NULL,
    nomefantasia                    VARCHAR(180) DEFAULT NULL,
    cidade                          VARCHAR(150) DEFAULT NULL,
    estado                          VARCHAR(6)   DEFAULT NULL,
    telefone                        VARCHAR(60)  DEFAULT NULL,
    ult_sped                        DATE         DEFAULT NULL,
    data_hora_ult_sped              VARCHAR(60)  DEFAULT NULL,
    ult_gerencial_nfe               DATE         DEFAULT NULL,
    data_hora_ult_gerencial_nfe     VARCHAR(60)  DEFAULT NULL,
    ult_gerencial_nfce              DATE         DEFAULT NULL,
    data_hora_ult_gerencial_nfce    VARCHAR(60)  DEFAULT NULL,
    ult_xml_nfe                     DATE         DEFAULT NULL,
    data_hora_ult_xml_nfe           VARCHAR(60)  DEFAULT NULL,
    ult_xml_nfce                    DATE         DEFAULT NULL,
    data_hora_ult_xml_nfce          VARCHAR(60)  DEFAULT NULL,
    `top`                           INT          DEFAULT NULL,
    `left1`                         INT          DEFAULT NULL,
    data_hora_ult_nfe               VARCHAR(60)  DEFAULT NULL,
    data_hora_ult_nfce              VARCHAR(60)  DEFAULT NULL,
    data_hora_ult_acesso            VARCHAR(60)  DEFAULT NULL,  -- "dd/MM/yyyy - HH:mm:ss", or " - " when no access is known
    desobrigado_sped                INT          DEFAULT NULL,  -- exempt only when exactly 1
    desobrigado_nfe                 INT          DEFAULT NULL,
    desobrigado_nfce                INT          DEFAULT NULL,
    vencto_contrato                 DATE         DEFAULT NULL,
    ultimo_balanco                  DATE         DEFAULT NULL,
    desobrigado_balanco             INT          DEFAULT NULL,
    ult_gerencial_compras           DATE         DEFAULT NULL,
    data_hora_ult_gerencial_compras VARCHAR(60)  DEFAULT NULL,
    email_contador                  VARCHAR(180) DEFAULT NULL,
    liberado_fiscal                 DATE         DEFAULT NULL,
    ultimo_balanco_ok               DATE         DEFAULT NULL,
    ag_atend                        INT          DEFAULT NULL,  -- 1 = waiting for support
    ag_atend_texto                  VARCHAR(600) DEFAULT NULL,
    data_ult_acesso                 DATE         DEFAULT NULL,
    sel_msg                         INT          DEFAULT NULL,
    versao                          VARCHAR(30)  DEFAULT NULL,  -- year.month.day.build, e.g. 2020.01.01.1
    data_ult_backup                 DATE         DEFAULT NULL,
    hora_ult_backup                 VARCHAR(24)  DEFAULT NULL,
    PRIMARY KEY (cnpj),
    KEY idx_clientes_estado_cidade (estado, cidade)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Support tickets. status: 0 = waiting for support, 3 = closed, 1..8 = other stages.
CREATE TABLE tickets (
    codigo              INT          NOT NULL,
    cnpj                VARCHAR(60)  DEFAULT NULL,
    data                DATE         DEFAULT NULL,
    hora                VARCHAR(24)  DEFAULT NULL,
    problema            VARCHAR(600) DEFAULT NULL,
    nome_solicitante    VARCHAR(60)  DEFAULT NULL,
    tel_solicitante     VARCHAR(60)  DEFAULT NULL,
    email_solicitante   VARCHAR(120) DEFAULT NULL,
    id_suporte          INT          DEFAULT NULL,
    hora_finalizacao    VARCHAR(24)  DEFAULT NULL,
    status              INT          DEFAULT NULL,
    data_finalizacao    DATE         DEFAULT NULL,
    nota_atendimento    INT          DEFAULT NULL,
    obs_atendimento     VARCHAR(600) DEFAULT NULL,
    nome_empresa        VARCHAR(300) DEFAULT NULL,
    PRIMARY KEY (codigo),
    KEY idx_tickets_cnpj_status (cnpj, status),
    KEY idx_tickets_status (status)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Messages exchanged between support and client installations.
CREATE TABLE mensagem (
    id_msg      INT          NOT NULL,
    cnpj        VARCHAR(60)  DEFAULT NULL,
    mensagem    TEXT         DEFAULT NULL,
    leu         INT          DEFAULT NULL,
    tipo        INT          DEFAULT NULL,
    nomeanexo   VARCHAR(255) DEFAULT NULL,
    anexo       LONGBLOB     DEFAULT NULL,
    data_envio  DATE         DEFAULT NULL,
    hora_envio  VARCHAR(24)  DEFAULT NULL,
    cnpj_origem VARCHAR(60)  DEFAULT NULL,
    PRIMARY KEY (id_msg)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Log of program start-ups reported by the client installations.
CREATE TABLE acessos (
    cnpj    VARCHAR(60)  DEFAULT NULL,
    data    DATE         DEFAULT NULL,
    hora    TIME         DEFAULT NULL,
    nome_pc VARCHAR(100) DEFAULT NULL,
    versao  VARCHAR(30)  DEFAULT NULL,
    id      INT          NOT NULL AUTO_INCREMENT,
    PRIMARY KEY (id),
    KEY idx_acessos_cnpj_data_hora (cnpj, data, hora)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- File-update orders fetched by the client installations.
CREATE TABLE arquivos (
    id             INT          NOT NULL AUTO_INCREMENT,
    nome_arquivo   VARCHAR(255) DEFAULT NULL,
    url            VARCHAR(500) DEFAULT NULL,
    pasta_destino  VARCHAR(255) DEFAULT NULL,
    comando_antes  VARCHAR(500) DEFAULT NULL,
    comando_depois VARCHAR(500) DEFAULT NULL,
    versao         VARCHAR(30)  DEFAULT NULL,
    ativo          INT          DEFAULT NULL,
    data_cadastro  DATE         DEFAULT NULL,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Products of the software house and their current release.
CREATE TABLE brisalto (
    codigo       INT          NOT NULL,
    produto      VARCHAR(120) DEFAULT NULL,
    versao_atual VARCHAR(30)  DEFAULT NULL,
    data_versao  DATE         DEFAULT NULL,
    observacao   VARCHAR(600) DEFAULT NULL,
    PRIMARY KEY (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
