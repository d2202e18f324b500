insert into DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS 
(id_solicitacao_compra_anexos,
 ano_solicitacao, 
 numero_solicitacao, 
 nome_arquivo, 
 anexo, 
 enviar_fornecedor, 
 usuario, 
 data) 
values 
(:id_solicitacao_compra_anexos,
 :ano_solicitacao, 
 :numero_solicitacao, 
 :nome_arquivo, 
 :anexo, 
 :enviar_fornecedor, 
 :usuario, 
 :data) 